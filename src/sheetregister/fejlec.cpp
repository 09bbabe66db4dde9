#include "sheetregister/fejlec.h"

#include "sql/database.h"

// Builds the caption prefix from the first PART row; only the last field is trimmed, so the first
// two keep any padding.
QString partFejlec(sql::Database& db) {
    sql::Query q(db, QStringLiteral("select megye, intkod, inte from part limit 1"));
    if (!q.next())
        return {};
    return q.value(0).toString() + u' ' + q.value(1).toString() + u' ' + q.value(2).toString().trimmed();
}
