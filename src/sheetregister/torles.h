#pragma once

#include "sheetregister/lapkulcs.h"
#include "sheetregister/zarasadat.h"

#include <QDate>
#include <QString>
#include <optional>

namespace sql {
class Database;
}

// Removing a recorded sheet, or cancelling (storno) one that has reached the county fund.
namespace torles {

// A sent sheet may still be removed while its period is the last one closed, the close was made in
// today's month and today is at most its 10th day (the dispatch may still be repeated).
bool turelem(const std::optional<UtolsoZaras>& last, const QString& idoszak, const QDate& today);

enum class Eredmeny {
    Semmi,      // refused, answered "Nem" or failed; nothing changed
    Torolve,    // the sheet and its order and day rows are gone
    Sztornozva, // marked as a cancellation to be sent
};

// The delete command on sheet `key`: delete or storno by its dispatch state, with the questions and the
// messages. An engine failure shows "Hiba a lefutásban!" and changes nothing.
Eredmeny Trls(sql::Database& db, const LapKulcs& key, const QDate& today);

// The writes of a delete: every LAP, ELREND and LAPB row of the sheet and the episode's full marks, in
// one transaction; then the three tables are packed. Throws dbf::Error or sql::Error; a failure before
// the commit changes nothing, a failed pack leaves the rows deleted but not yet removed from the files.
void torol(sql::Database& db, const LapKulcs& key);

// The writes of a storno: ELKULDVE "YY", MODTIPUS "S", and the episode's full marks cleared, together.
void sztornoz(sql::Database& db, const LapKulcs& key);

} // namespace torles
