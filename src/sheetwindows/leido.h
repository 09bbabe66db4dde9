#pragma once

#include "sheetregister/lapkulcs.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
namespace sql {
class Database;
}

// The closing window `Tleido` (instance `leido`): the day the care episode of one sheet ended, checked
// when the date is left and again on OK, stored on OK after a question.
class Tleido : public QDialog {
    Q_OBJECT
public:
    // `lkezd`: the sheet's start of care; `lapok`: the sheets window it opens beside.
    Tleido(sql::Database& db, const LapKulcs& key, const QString& lkezd, QWidget* lapok);

    bool lezarva() const { return m_lezarva; } // LEZDAT was stored

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString datum() const;
    bool ME1Exit();
    void Button1Click();

    sql::Database& m_db;
    LapKulcs m_key;
    QString m_lkezd;
    QLineEdit* m_me1 = nullptr;
    QPushButton* m_button1 = nullptr;
    bool m_lezarva = false;
};
