#pragma once

#include <QDialog>

class QComboBox;

// The disease-group dialog `TBcsop`: one of the 21 main groups is chosen with OK, which gives its BNO
// code range; Mégsem gives none.
class TBcsop : public QDialog {
    Q_OBJECT
public:
    explicit TBcsop(QWidget* parent = nullptr);

    bool bnfigy() const { return m_bnfigy; } // a group was chosen with OK
    const QString& bncs1() const { return m_bncs1; }
    const QString& bncs2() const { return m_bncs2; }
    const QString& cimszov() const { return m_cimszov; } // the chosen item's text

    // Shows the dialog modally; true when a group was chosen.
    bool choose();

public slots:
    void reject() override; // Mégsem, Esc

private:
    void okClick();

    bool m_bnfigy = false;
    QString m_bncs1, m_bncs2, m_cimszov;
    QComboBox* m_list;
};
