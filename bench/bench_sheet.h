#pragma once
// The sheet the save benchmarks record: a new patient with 14 visits of one nurse, every field filled as the
// checks want it.

#include "demo/generator.h"
#include "sheetlogic/lapadat.h"
#include "sql/database.h"

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace benchsetup {

struct SheetParts {
    QString period, nurse, bno, kozigkod;
};

inline QString firstValue(sql::Database& db, const char* statement) {
    sql::Query q(db, QString::fromLatin1(statement));
    if (!q.next())
        throw std::runtime_error(std::string("no row: ") + statement);
    return q.value(0).toString();
}

// A working nurse, a BNO code the checks accept and a settlement of the generated data.
inline SheetParts sheetParts(sql::Database& db, const QString& period) {
    return {period,
            firstValue(db, "select a.aptaj from apol a, szolgsz s where s.veg is null and "
                           "substr('000000000'||s.taj,-9)=a.aptaj limit 1"),
            firstValue(db, "select kod10 from bnotorzs where kod10 not like 'Z%' limit 1"),
            firstValue(db, "select kozigkod from telepul limit 1")};
}

inline lapadat::Lap fourteenVisits(const SheetParts& p, int serial, uint32_t patient) {
    lapadat::Lap lap = lapadat::ujLap(p.period, QString::number(serial), {});
    lap.m_taj = demo::tajWithCheckDigit(patient);
    lap.m_nev = QStringLiteral("Mérő Béla");
    lap.bnem = 0;
    lap.m_kozigkod = p.kozigkod;
    lap.m_cim2 = QStringLiteral("Fő utca 1.");
    lap.m_szido = QStringLiteral("1945.03.04");
    lap.m_alapb = lap.m_fodiag = p.bno;
    lap.m_eorv = QStringLiteral("99999");
    lap.orv1 = QStringLiteral("Dr. Mérő");
    lap.m_elrend = p.period + QStringLiteral(".01");
    lap.m_szakvet = p.period + QStringLiteral(".01");
    lap.m_elviz = QStringLiteral("14");
    lap.m_gyak = QStringLiteral("naponta");
    lap.m_elszam = QStringLiteral("1");
    lap.Etev = QStringLiteral("1 2");
    lap.CB2 = 0;
    for (int day = 1; day <= 14; ++day) {
        lap.nap(day).ellt = QStringLiteral("2");
        lap.nap(day).tevk = QStringLiteral("1");
        lap.nap(day).aptaj = p.nurse;
    }
    return lap;
}

} // namespace benchsetup
