#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace dbf {
class Table;
}
namespace sql {
class Database;
}

// The rules of the patients window: required fields, the generated identifier, duplicate and sheet
// checks, and the save into BETEG.
namespace masterdata::patients {

// What the entry group holds, as typed.
struct Entry {
    QString azt;   // identifier type
    QString taj;   // TAJ number or generated identifier
    QString nev;   // name
    QString nem;   // "Férfi", "Nő" or empty
    QString kod;   // settlement code
    QString varos; // settlement name
    QString cim;   // street address
    QString szulh; // place of birth
    QString szuli; // date of birth "YYYY.MM.DD", as the mask leaves it
};

// The blank required items in the order the warning lists them, and the control to focus.
struct Missing {
    QStringList items;
    QString focus; // object name of the first blank control
    bool any() const { return !items.isEmpty(); }
};
Missing missing(const Entry& e);
// "A következő mezők kitöltése kötelező:\r" followed by one "\r"-ended line per item.
QString missingMessage(const Missing& m);

// "Férfi" -> "F", "Nő" -> "N", anything else empty; and back.
QString nemCode(const QString& text);
QString nemText(const QString& code);

// The digits of a masked date, without the separators.
QString dateDigits(const QString& masked);

// True when a live BETEG row other than `except` (a record number, 0 for none) has this TAJ.
bool tajExists(const dbf::Table& beteg, const QString& taj, uint32_t except = 0);

// A generated identifier for a patient without TAJ: `base` plus the number of patients, counted up until
// no patient has it.
QString generatedId(const dbf::Table& beteg, qint64 base);

// True when a sheet (LAP) carries this TAJ.
bool hasSheets(sql::Database& db, const QString& taj);

enum class SaveResult { Saved, Duplicate, TajOnSheets, Failed };

// Adds the patient (recno 0) or changes the row `recno`. A TAJ that another patient has is refused, and
// so is a changed TAJ while sheets carry the old one. A failed write is cancelled and reported as Failed;
// the table is left as it was.
SaveResult save(sql::Database& db, dbf::Table& beteg, const Entry& e, uint32_t recno);

} // namespace masterdata::patients
