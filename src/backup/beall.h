#pragma once

#include "common/desktop.h"

#include <QDialog>

class QComboBox;
class QListWidget;
class QListWidgetItem;

// The location chooser: a drive list (one root entry where the system has no drives) and the
// directories of the current directory; the caller reads the directory the list shows, also after
// Mégsem.
class TAlapkeres : public QDialog {
    Q_OBJECT
public:
    explicit TAlapkeres(QWidget* parent = nullptr);

    char beolv = 'S'; // placement: S backup and reading, V restore, K copy of the dispatch files
    bool fment() const { return m_fment; }

    QString directory() const { return m_directory; }
    void setDirectory(const QString& directory);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void place();
    void DriveCBChange(int index);
    void DirLBDblClick(QListWidgetItem* item);
    void fillDrives();
    int driveIndexOf(const QString& directory) const;

    QComboBox* m_drives = nullptr;
    QListWidget* m_dirs = nullptr;
    QString m_directory;
    bool m_fment = false;
};

// The chooser seam's window: one TAlapkeres kept for the run, so that it opens where it was left.
class AlapkeresChooser final : public ui::DirectoryChooser {
public:
    ui::DirectoryChoice choose(const QString& caption, ui::ChooserMode mode) override;

private:
    QString m_last;
};
