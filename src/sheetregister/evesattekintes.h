#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace sql {
class Database;
}

// The year at a glance: month by month the recorded visits and amounts against the contract.
namespace evesattekintes {

struct Honap {
    QString idoszak;                   // "YYYY.MM"
    qint64 vizit = 0;                  // recorded visits, every care type
    double osszeg = 0;                 // recorded amount with the territorial supplement, eFt
    std::optional<qint64> szerzVizit;  // contracted visits; none without a contract for the month
    std::optional<double> szerzOsszeg; // contracted amount, eFt
};

// The months of the year of `id` from its first period (1999.06 in 1999) to December, from the monthly
// figures. Their messages (a month without contract) are not shown: such a month has no contract values.
// Nothing when a query failed.
std::optional<std::vector<Honap>> ev(sql::Database& db, const QString& id);

} // namespace evesattekintes
