#pragma once

#include "backup.h"

#include <QDialog>

class QRadioButton;
class QTreeWidget;

// The restore-source dialog: MENT, a directory chosen with the location chooser, or one of the
// generations written at the end of earlier runs (listed with their time and number of sheets).
class Tviszv : public QDialog {
    Q_OBJECT
public:
    // The generations are those of the Data directory MENT lies in.
    Tviszv(const QString& mentdir, QWidget* parent = nullptr);

    // Shows the dialog and returns what it chose (empty vhonnan when nothing was).
    static backup::RestoreSource choose(const QString& mentdir, QWidget* parent);

    const backup::RestoreSource& result() const { return m_result; }

private:
    void B1Click();

    QString m_mentdir;
    QRadioButton* m_ment = nullptr;
    QRadioButton* m_chosen = nullptr;
    QRadioButton* m_generation = nullptr;
    QTreeWidget* m_generations = nullptr;
    backup::RestoreSource m_result;
};
