#pragma once

#include "reports/tajlista.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class Tbetegval;

namespace sql {
class Database;
}

// "TAJ-szám bekérése": the TAJ number of the one-patient check list. Double-click in E1 chooses a patient.
class Ttajsz : public QDialog {
    Q_OBJECT
public:
    Ttajsz(sql::Database& db, QWidget* parent = nullptr);

    // Shows the dialog; the TAJ typed when OK was pressed with one, empty otherwise ("Nincs TAJ-szám
    // megadva!" has been shown for a blank field).
    QString kerdez();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void okClick();
    void leaveE1();

    sql::Database& m_db;
    QLineEdit* m_e1;
    QPushButton* m_ok;
    Tbetegval* m_betegval = nullptr;
    QString m_taj;
};

// "Időszak bekérése": which sheets the overall check list takes.
class Ttajido : public QDialog {
    Q_OBJECT
public:
    explicit Ttajido(QWidget* parent = nullptr);

    struct Valasz {
        tajlista::Valasztas valasztas = tajlista::Valasztas::Teljes;
        QString from; // "YYYY.MM" for Valasztott
    };
    // Shows the dialog; the choice accepted with OK, or none when the dialog was closed.
    std::optional<Valasz> kerdez();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void choose(int id);
    void okClick();

    QButtonGroup* m_rg1;
    QLineEdit* m_id1;
    QPushButton* m_b1;
    Valasz m_valasz;
};
