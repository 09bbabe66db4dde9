#pragma once

#include <QString>

namespace dbf {
class Table;
}

// Validators and text helpers shared by every window. Dates are texts "YYYY.MM.DD" and periods "YYYY.MM";
// both are fixed-width and year first, so they are compared as texts. The validators that have a message
// show it through ui::error themselves; all of them answer whether the value passed.
namespace kozos {

// Empty, or only spaces, NUL characters and U+00FF (what blank dBase fields and masks leave behind).
bool ures(const QString& text);

// Required field: "A mező kitöltése kötelező!" and false when the text is blank.
bool kotelezo(const QString& text);

// TAJ number check digit: digits 1..8 weighted 3, 7, 3, 7, ..., sum modulo 10 equals digit 9. A blank
// text passes (the caller's required-field check deals with it); no message.
bool tajjo(const QString& text);

// A real calendar date written "YYYY.MM.DD"; no message.
bool datumjo(const QString& text);

// Period "YYYY.MM" that is valid, after 1999.05 and not after today's month. Runs every check and shows a
// message for each one that fails.
bool idoszakjo(const QString& period);

// Birth date: valid, not before 1895.01.01 and not after the end of the current period. Runs every check
// and shows a message for each one that fails.
bool datumell(const QString& date, const QString& currentPeriod);

// Date of care: as datumell with the lower bound 1996.10.01.
bool datumell96(const QString& date, const QString& currentPeriod);

// Days of the month of a period "YYYY.MM"; 0 when the period is not a valid month.
int honapnapja(const QString& period);

// BNO code rule of the diagnosis fields: kind 6 (factor influencing care) takes only codes starting
// with "Z", every other kind (1 inpatient care, 3 main, 4 accompanying, 5 underlying) none of them.
bool zkodell(const QString& code, int kind);

// True when `character` is a single character found in `set` (e.g. "2456").
bool benne(const QString& character, const QString& set);

// Two-digit text for days and months: 7 -> "07".
QString ketjegyu(int number);

// Left-aligned in exactly `width` characters, filled with `filler` (a space when empty).
QString jobbratolt(const QString& text, int width, const QString& filler);

// Right-aligned: as many whole copies of `filler` (a space when empty) as fit before the text, which is
// cut to `width`. Zero-pads serial and TAJ numbers: balratolt("42", 5, "0") == "00042".
QString balratolt(const QString& text, int width, const QString& filler);

// The directory with the platform's separator appended unless it already ends with one, ready for a file
// name to be added.
QString SureDir(const QString& directory);

// Locates the first row whose field(s) ("SORSZ;RESZ") equal the value exactly; false when there is none
// or the engine fails.
bool keres(const QString& fieldNames, const QString& value, dbf::Table& table);

// Zeroes the production-index flag (offset 28) of a table file, counted and flushed, so that it opens
// without its missing index file; the language driver (29) stays. Throws dbf::Error on an I/O failure.
void dbffejjavit(const QString& path);

} // namespace kozos
