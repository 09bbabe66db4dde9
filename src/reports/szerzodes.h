#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace sql {
class Database;
}

// The contract row of a period for the printed reports.
namespace szerzodes {

struct Sor {
    QVariant szszam; // contract number; NULL when blank
    QVariant finkod;
};

// The SZERZ row whose contract period contains the period's first day; of several, the one that starts
// earliest, as the month's figures choose it. Nothing when no row covers the day. The period is bound as
// a value. Engine and SQL failures are thrown.
std::optional<Sor> idoszake(sql::Database& db, const QString& period);

} // namespace szerzodes
