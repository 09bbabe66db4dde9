#pragma once

#include "backup.h"

#include <QDialog>

class QRadioButton;

// The restore-source dialog: MENT or a directory chosen with the location chooser.
class Tviszv : public QDialog {
    Q_OBJECT
public:
    Tviszv(const QString& mentdir, QWidget* parent = nullptr);

    // Shows the dialog and returns what it chose (empty vhonnan when nothing was).
    static backup::RestoreSource choose(const QString& mentdir, QWidget* parent);

    const backup::RestoreSource& result() const { return m_result; }

private:
    void B1Click();

    QString m_mentdir;
    QRadioButton* m_ment = nullptr;
    QRadioButton* m_chosen = nullptr;
    backup::RestoreSource m_result;
};
