#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

struct Context;

namespace sql {
class Database;
}

// The month's contracted and recorded visit and fee figures shown above the sheets grid, and the fee
// rules they rest on. Periods are "YYYY.MM" texts and compare as texts. Amounts are in forints; the
// display texts are in thousand forints.
namespace figures {

// --- fee rules

struct BaseFee {
    int alapert = 0;          // base fee of one visit (Ft)
    qint64 ellsz = 910000000; // base of substitute patient identifiers
};

// Base fee of the period.
BaseFee ertad(const QString& period);
// Sets alapert and ellsz of the run context for its current period.
void ertad(Context& context);

// Weighting class of a visit: 1..3 nursing (care type 2) with ability 1..3, 4..5 other care types
// (above 2) with ability 1..2; 0 for a visit that adds nothing to the amount.
int visitClass(int elltip, int onkep);

// The five factors of the classes 1..5 (index 0..4) for a first (ELSZAM = 1) or continued order.
std::array<double, 5> factors(const QString& period, bool firstOrder);

// --- contract figures (szvissza)

struct Contract {
    bool szerznez = false; // a contract row covers the period; nothing below is set otherwise

    bool showSzv2 = false; // STszv2 with its labels L9, L10 (periods before 2021.04)
    qint64 szv = 0;        // contracted nursing visits; from 2021.04 all contracted visits
    qint64 szv2 = 0;       // contracted visits of the other care types (when showSzv2)
    double szf = 0;        // contracted amount, eFt

    bool showP1 = false; // maximum frame panel (from 2012.05)
    double ak = 0;       // maximum frame, nursing, eFt
    double sk = 0;       // maximum frame, other care types, eFt

    // Texts of STszv, STszv2, STszf, STak, STsk; empty where the control is hidden.
    QString STszv, STszv2, STszf, STak, STsk;
};

// Reads the SZERZ row valid on the first day of the period through the open table "szerz" (its filter
// is set and switched on, then switched off again); of several such rows the one with the earliest start
// date, whatever the table's active tag. Without one, shows the error message and returns
// szerznez = false. Blank visit fields of a matching row count as 0.
Contract szvissza(sql::Database& db, const QString& period, int alapert);

// --- recorded figures (eddigi, eddigift)

enum class Mode {
    All,    // every sheet of the period
    Marked, // marked sheets not closed later ("L"), within the period and the four before it
};

struct Visits {
    qint64 nursing = 0; // care type 2
    qint64 other = 0;   // every other care type
    QString STav, STiv;
};

// Recorded visits. On a failing query shows "Hiba a lefutásban" and returns nothing.
std::optional<Visits> eddigi(sql::Database& db, const QString& period, Mode mode);

struct Amounts {
    double amount = 0;     // weighted visits x base fee (Ft)
    double supplement = 0; // territorial supplement (Ft)
    double nursing = 0;    // part of amount from care type 2 (Ft)
    double other = 0;      // part of amount from the other care types (Ft)

    // Up to 2003.12 only STtf is written (amount and supplement together); later STtf is the amount
    // alone, STtp the supplement, and the panel is shown from 2012.05 with STAe and STse.
    QString STtf;
    std::optional<QString> STtp;
    std::optional<bool> showP1;
    QString STAe, STse; // set when showP1 is true
};

// Recorded amounts. On a failing query shows "Hiba a lefutásban" and returns nothing.
std::optional<Amounts> eddigift(sql::Database& db, const QString& period, Mode mode, int alapert);

// --- display texts

// An amount with one decimal, Hungarian thousands separator (no-break space) and decimal comma:
// 1234.5 -> "1 234,5". `width` pads on the left with blanks to at least that many characters.
QString eFt(double value, int width = 0);

// A visit count as a plain integer.
QString darab(qint64 count);

// The base fee line of the paths window: "Alapdíj: " padded to 30 characters, then "7000 Ft".
QString alapdijSor(int alapert);

} // namespace figures
