#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace sql {
class Database;
}

// The contract row of a period: the printed reports and the month's figures.
namespace szerzodes {

struct Sor {
    QVariant szszam; // contract number; NULL when blank
    QVariant finkod;
};

// The SZERZ row whose contract period contains the period's first day; of several, the one that starts
// earliest (of equal starts, the first in the file). Nothing when no row covers the day. The period is
// bound as a value. Engine and SQL failures are thrown.
std::optional<Sor> idoszake(sql::Database& db, const QString& period);
// The record number of that row; 0 when no row covers the day.
uint32_t rekord(sql::Database& db, const QString& period);

} // namespace szerzodes
