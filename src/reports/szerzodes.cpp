#include "szerzodes.h"

#include "sql/database.h"

namespace szerzodes {

namespace {

// The rows covering the period's first day (bound as ?1), the one chosen first: of several, the earliest
// start, and of equal starts the first in the file.
QString fedo(const char* columns) {
    return QStringLiteral("select %1 from szerz where szkezd<=?1 and (szveg>=?1 or szveg is null) "
                          "order by szkezd, rowid limit 1")
        .arg(QString::fromLatin1(columns));
}

QString elsoNap(const QString& period) {
    return period + QStringLiteral(".01");
}

} // namespace

std::optional<Sor> idoszake(sql::Database& db, const QString& period) {
    sql::Query q(db, fedo("szszam, finkod"));
    q.bind(1, elsoNap(period));
    if (!q.next())
        return std::nullopt;
    return Sor{q.value(0), q.value(1)};
}

uint32_t rekord(sql::Database& db, const QString& period) {
    sql::Query q(db, fedo("rowid"));
    q.bind(1, elsoNap(period));
    return q.next() ? uint32_t(q.value(0).toLongLong()) : 0;
}

} // namespace szerzodes
