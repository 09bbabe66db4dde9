#pragma once

#include "lapadat.h"

#include <QDate>
#include <QString>

struct Context;
namespace sql {
class Database;
}

// Saving the sheet of the entry form: LAP, ELREND, the LAPB visit rows, the patient in BETEG and the
// doctors in ORVOS, and the full-episode flags of the partial invoices, all in one engine transaction:
// after a failure, or a crash at any write, every table holds the old sheet or the new one, whole.
namespace lapment {

enum class Eredmeny {
    Hibas,   // the checks refused the sheet; the form stays open on page 1
    Megse,   // the user answered "Nem": nothing written, the form closes
    Letezik, // a new sheet whose key is taken; the form stays open
    Hiba,    // the engine failed; nothing written, the form stays open
    Mentve,  // written; the form closes
};

// The save button: the whole-sheet check, the question, the duplicate check, then the writes; a kept
// cancellation is told in a message.
Eredmeny ment(Context& ctx, lapadat::Lap& lap);

// A modified sheet of `period` is a correction to be sent again when the period was closed, unless the
// close was this calendar month and today is its 1st to 10th day. A close record without a date does not
// close the period.
bool korrekcio(sql::Database& db, const QString& period, const QDate& today);

// What the next dispatch makes of a saved sheet.
enum class Kuldes {
    Uj,        // sent as it is (a new, a never sent or a not yet closed sheet): ELKULDVE and MODTIPUS cleared
    Korrekcio, // a correction: ELKULDVE "YY", MODTIPUS "K"
    Sztorno,   // stays a cancellation not yet sent: ELKULDVE "YY", MODTIPUS "S"
};

// The dispatch state a modification of the recorded sheet `lap` leaves: a cancellation not yet sent
// stays one; a sheet the fund was sent (ELKULDVE not empty) becomes a correction when its period is
// closed (see korrekcio); any other sheet is sent by the next dispatch as a late sheet.
Kuldes kuldes(sql::Database& db, const lapadat::Lap& lap, const QDate& today);

// The writes alone, for a sheet that passed the checks; throws dbf::Error or sql::Error after rolling
// everything back.
void ir(Context& ctx, const lapadat::Lap& lap, Kuldes allapot);

// The full-episode flag "*" on every partial invoice of serial number `usorsz` in the year of `period`
// when together they hold exactly 14 visits (cleared otherwise, and always when `st` is "S"). Rows are
// updated by their key, whatever filter a window has on LAP. Throws on an engine failure; inside a
// transaction it is part of it.
void telenez(sql::Database& db, const QString& usorsz, const QString& period, const QString& st);

} // namespace lapment
