#pragma once

#include "sheetregister/lapkulcs.h"
#include "sheetregister/zarasadat.h"

#include <QDate>
#include <QString>
#include <optional>

struct Context;
namespace sql {
class Database;
}

// Turning a full invoice into a first partial invoice or back: RESZ of its LAP, ELREND and LAPB rows.
namespace atalakitas {

// A sheet sent with the dispatch of the current period `id` may still be converted while that period is
// closed and was chosen at start-up (`zarnez`), its close was made in today's month and today is at most
// its 9th day. Sheets sent with any other dispatch never are.
bool turelem(bool zarnez, const std::optional<UtolsoZaras>& idClose, const QString& elkuldve, const QString& id,
             const QDate& today);

// The command on sheet `key`: the checks, the question, the writes and the messages; true when the
// sheet was converted. An engine failure shows "Hiba a lefutásban!" and changes nothing.
bool talakt(const Context& ctx, const LapKulcs& key, const QDate& today);

// The writes alone, in one transaction: the sheet `key` gets the letter `ujResz` (" " full invoice, "A"
// first partial invoice). Throws dbf::Error or sql::Error after rolling back.
void atir(sql::Database& db, const LapKulcs& key, const QString& ujResz);

} // namespace atalakitas
