#pragma once

#include "sheetregister/lapkulcs.h"
#include "sheetregister/zarasadat.h"

#include <QDate>
#include <QString>
#include <optional>

namespace sql {
class Database;
}

// Recording afterwards the day a care episode ended (LEZDAT); once the sheet's period is closed the
// closing is a correction to be sent.
namespace lezaras {

// The start of care the closing date is checked against: SZAKVET of the sheet's order row, empty when
// it has none. Throws on an engine failure.
QString lkezd(sql::Database& db, const LapKulcs& key);

// The checks of the typed date `datum` ("YYYY.MM.DD", blank passes): the entry form's closing-date
// check, then not before the sheet's last visit. Shows the messages; false when the date is refused.
bool datumEll(sql::Database& db, const LapKulcs& key, const QString& datum, const QString& lkezd);

// Whether the closing must be sent as a correction: the last close is of a later period than the
// sheet's, or of the sheet's own period when that close was made in a later month or today is the 20th
// or later.
bool korrekcio(const std::optional<UtolsoZaras>& last, const QString& idoszak, const QDate& today);

// Stores LEZDAT; when a correction is needed and the sheet was sent (ELKULDVE not empty), ELKULDVE
// "YY" and, over no change type, "P" or "L", the change type "L". A pending or sent correction ("K") is
// sent again as a correction with the new date; a storno ("S") keeps its state; a sheet never sent
// stays a late sheet. Throws on an engine failure.
void lezar(sql::Database& db, const LapKulcs& key, const QString& datum, const QDate& today);

enum class Eredmeny {
    Hibas,   // the date was refused: the window stays open on its date
    Megse,   // "Nem": nothing stored
    Lezarva, // stored
};

// The window's OK: both date checks again (Enter reaches OK without leaving the date), the question,
// the write. An empty date cannot be stored and is refused. An engine failure shows "Hiba a lefutásban!".
Eredmeny ok(sql::Database& db, const LapKulcs& key, const QString& datum, const QString& lkezd, const QDate& today);

} // namespace lezaras
