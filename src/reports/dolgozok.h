#pragma once

#include "reports/band/report.h"
#include "sheetlogic/kapacitas.h"

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace sql {
class Database;
}

// The employees' visits report (Tdlis): each employee under contract in the period with the monthly
// visit frame of the capacity check, the visits recorded with her as nurse and the excess.
namespace dolgozok {

struct Dolgozo {
    // The provider of the employee's staff row.
    QVariant megye;
    QString intkod;
    QString inte;
    QString cim; // postal code, town, street

    QString taj; // nine digits with leading zeros; a TAJ that is not a number as it is
    QString nev;
    kapacitas::Keret keret;       // the frame of the capacity check
    std::optional<qint64> tvizit; // visits recorded in the period; none when she has none

    // Frame less visits when the visits exceed it, else nothing.
    std::optional<qint64> tullepes() const;
};

// One row per TAJ of the staff whose contract covers a day of the period and whose provider is in PART;
// of several such staff rows the one with the latest start (as the capacity check takes it). Ordered by
// provider and TAJ. Engine and SQL failures are thrown.
std::vector<Dolgozo> dkeret(sql::Database& db, const QString& period);

// The printed report; `version` is "v " with the program's version.
band::Report report(const std::vector<Dolgozo>& rows, const QString& period, const QString& version);

} // namespace dolgozok
