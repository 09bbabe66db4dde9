#pragma once

#include <QDate>
#include <QString>

namespace sql {
class Database;
}

// After a dispatch: every sheet marked "*" becomes sent in LAP, in every ELREND row and in every LAPB
// row of its key, and the period's close record is written, all in one engine transaction.
namespace kuldjeloles {

// `idoszak` the current period, `lapokszama` the number of sheets sent, `nap` the close date. Throws
// dbf::Error or sql::Error; the tables are then as they were.
void jelol(sql::Database& db, const QString& idoszak, int lapokszama, const QDate& nap);

} // namespace kuldjeloles
