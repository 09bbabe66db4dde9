/*
 * generalt() starts at ellsz plus the live row count of BETEG and counts up until no beteg row has
 * that number as its taj.
 */
#include "azonosito.h"

#include "sql/database.h"

namespace azonosito {

QString generalt(sql::Database& db, qint64 ellsz) {
    qint64 n = ellsz + db.table(QStringLiteral("BETEG")).liveCount();
    for (;; ++n) {
        sql::Query q(db, QStringLiteral("select 1 from beteg where taj=?1"));
        q.bind(1, QString::number(n));
        if (!q.next())
            return QString::number(n);
    }
}

} // namespace azonosito
