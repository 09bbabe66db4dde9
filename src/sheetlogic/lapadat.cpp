/*
 * Builds a new sheet and answers the small field tests that the checks and the save share.
 */
#include "lapadat.h"

#include "common/kozos.h"

namespace lapadat {

bool Nap::teljes() const {
    // A row with some, but not all three, fields filled is neither teljes nor ures.
    return !kozos::ures(ellt) && !kozos::ures(tevk) && !kozos::ures(aptaj);
}

bool Nap::ures() const {
    return kozos::ures(ellt) && kozos::ures(tevk) && kozos::ures(aptaj);
}

Lap ujLap(const QString& period, const QString& usorsz, const QString& uresz) {
    Lap lap;
    lap.mod = Mod::Uj;
    lap.usorsz = usorsz;
    lap.uresz = uresz;
    lap.ujlap = uresz.isEmpty() ? QStringLiteral("T") : QStringLiteral("E");
    lap.m_idosz = period;
    if (period >= QLatin1String("2016.01")) {
        lap.m_aztip = QStringLiteral("1");
        lap.m_terkat = QStringLiteral("01");
        lap.m_allp = QStringLiteral("HUN");
    }
    const QString zero = QStringLiteral("0");
    lap.m_fapnap = lap.m_elszam = lap.m_elszviz = lap.m_elviz = lap.m_engszam = zero;
    lap.m_eorvtip = QStringLiteral("1");
    lap.tnap = kozos::honapnapja(period);
    // Only the first tnap rows get a date, for example "2024.02.05"; the later rows stay blank.
    for (int d = 1; d <= lap.tnap; ++d)
        lap.nap(d).apdat = period + u'.' + kozos::ketjegyu(d);
    return lap;
}

bool uresDatum(const QString& text) {
    QString digits = text;
    digits.remove(u'.');
    return kozos::ures(digits);
}

std::optional<int> egesz(const QString& text) {
    const QString t = text.trimmed();
    // At most nine digits keep the value below 1,000,000,000, inside int; "+5" and "1 2" fail the
    // digit test.
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace lapadat
