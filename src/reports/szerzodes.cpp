#include "szerzodes.h"

#include "sql/database.h"

namespace szerzodes {

std::optional<Sor> idoszake(sql::Database& db, const QString& period) {
    sql::Query q(db,
                 QStringLiteral("select szszam, finkod from szerz where szkezd<=?1 and (szveg>=?1 or szveg is null) "
                                "order by szkezd limit 1"));
    q.bind(1, period + QStringLiteral(".01"));
    if (!q.next())
        return std::nullopt;
    return Sor{q.value(0), q.value(1)};
}

} // namespace szerzodes
