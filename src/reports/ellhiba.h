#pragma once

#include "reports/band/report.h"

#include <QString>

#include <vector>

namespace sql {
class Database;
}

// The data-entry check (Tellhiba): the sheets of a period, or sent in it, that have no order record.
namespace ellhiba {

struct Hiba {
    QString intkod;
    QString inte;  // empty when the provider is missing from PART
    QString sorsz; // serial number followed by the partial-invoice letter
    QString taj;
    QString orvoskod;
    QString idoszak;
};

// The sheets of the period or sent in it without an ELREND row of the same period and serial number (any
// partial-invoice letter), by provider and sheet number. The count the check reports is the size of this
// list. Engine and SQL failures are thrown.
std::vector<Hiba> hibal(sql::Database& db, const QString& period);

// The printed list; `version` is "v " with the program's version.
band::Report report(const std::vector<Hiba>& rows, const QString& period, const QString& version);

} // namespace ellhiba
