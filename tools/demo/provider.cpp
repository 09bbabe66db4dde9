// The invented provider: its settlements, sites, areas, staff and contract periods.

#include "world.h"

namespace demo {

double nursingVisitsPerMonth(int sheets) {
    // Example: 250 sheets give 250 × 13.2 × 0.89 = 2937.
    return sheets * 13.2 * 0.89;
}

double specialVisitsPerMonth(int sheets, int careType) {
    // Example: 250 sheets give 363. Care type 4 takes 254.1 of that, and each other type takes
    // 54.45.
    const double all = sheets * 13.2 * 0.11;
    return careType == 4 ? all * 0.7 : all * 0.15;
}

QDate birthDate(Rng& rng, int fromYear, int toYear) {
    const int year = rng.range(fromYear, toYear);
    const int month = rng.range(1, 12);
    // Days are drawn only up to 28, so every month gives a valid date.
    return QDate(year, month, rng.range(1, 28));
}

QString invented(Rng& rng, bool female) {
    const QString surname = rng.pick(surnames());
    if (!female)
        return surname + u' ' + rng.pick(maleNames());
    return surname + u' ' + rng.pick(femaleNames());
}

// Draws until the insert succeeds, so each returned TAJ is new to `used`, and `used` grows by one.
QString freshTaj(Rng& rng, std::unordered_set<QString>& used) {
    for (;;) {
        const QString t = tajWithCheckDigit(uint32_t(rng.range(10000000, 99999999)));
        if (used.insert(t).second)
            return t;
    }
}

// All randomness comes from one Rng seeded from o.seed. Adding, removing or reordering any draw
// below changes every later value for the same seed.
Provider buildProvider(const Options& o, const QString& until) {
    Rng rng(o.seed * 0x2545F4914F6CDD1DULL + 17);
    Provider p;
    p.name = u8("Gondviselés Otthoni Szakápolási Szolgálat Kft.");
    p.county = QStringLiteral("08");

    std::vector<QString> names = settlementNames();
    // A shuffle in which each position swaps with a random later one (or itself); the first 180
    // names are then kept.
    for (size_t i = 0; i + 1 < names.size(); ++i)
        std::swap(names[i], names[i + size_t(rng.below(int(names.size() - i)))]);
    names.resize(180);
    std::unordered_set<QString> codes;
    for (const QString& n : names) {
        Settlement s;
        s.name = n;
        // Codes are "08" followed by five digits, redrawn until unique.
        do {
            s.code = QStringLiteral("08%1").arg(rng.range(10000, 99999));
        } while (!codes.insert(s.code).second);
        s.zip = QString::number(rng.range(4000, 4299));
        s.population = rng.range(300, 24000);
        s.outskirts = rng.percent(35);
        p.settlements.push_back(s);
    }
    // Example: 250 sheets a month serve min(180, 8 + 5) = 13 settlements, namely indices 0 to 12.
    const int served = std::min<int>(int(p.settlements.size()), 8 + o.sheetsPerMonth / 50);
    for (int i = 0; i < served; ++i)
        p.served.push_back(i);
    p.settlements[0].population = 18000 + rng.below(6000);
    p.street = QStringLiteral("Rákóczi u. %1.").arg(rng.range(2, 60));

    // 250 sheets give 1 + min(3, 2) = 3 sites. Site 1 is at the seat, and later sites are at a
    // served settlement other than index 0. The first two sites start at kFundStart and later ones
    // on 2012-05-01.
    const int sites = 1 + std::min(3, o.sheetsPerMonth / 100);
    for (int i = 0; i < sites; ++i) {
        const int settlement = i == 0 ? 0 : p.served[size_t(1 + rng.below(served - 1))];
        const QDate start = i < 2 ? kFundStart : QDate(2012, 5, 1);
        const QString street = rng.pick(streets());
        p.sites.push_back({i + 1, start, settlement, street + QStringLiteral(" %1.").arg(rng.range(1, 80))});
    }
    // Each served settlement gets one area. The seat's area is always site 1, and each area starts
    // with its site.
    for (int i = 0; i < served; ++i) {
        const int site = i == 0 ? 1 : 1 + rng.below(sites);
        p.areas.push_back({site, p.sites[size_t(site - 1)].start, p.served[size_t(i)]});
    }

    // Staff slots sized for the visits with a margin, so that no frame is exceeded; a slot's holder changes
    // now and then at a month boundary.
    const double nursingFrame = 110 * 0.85; // the smallest frame of an average nurse
    const double specialFrame = 88 * 0.85;
    // Example: 250 sheets give ceil(2937 × 1.3 / 93.5) = ceil(40.84) = 41 nurse slots.
    const int nurses = std::max(2, int(std::ceil(nursingVisitsPerMonth(o.sheetsPerMonth) * 1.3 / nursingFrame)));
    for (int i = 0; i < nurses; ++i)
        p.slotCareType.push_back(2);
    for (const int t : {4, 5, 6}) {
        // Example: 250 sheets give 5 slots of type 4 and 2 each of types 5 and 6, so 50 slots in
        // all with the nurses.
        const int n = std::max(1, int(std::ceil(specialVisitsPerMonth(o.sheetsPerMonth, t) * 1.4 / specialFrame)));
        for (int i = 0; i < n; ++i)
            p.slotCareType.push_back(t);
    }
    p.slotCount = int(p.slotCareType.size());
    const int lastIndex = monthIndex(until);
    std::unordered_set<QString> tajs;
    int serial = 0;
    // Each slot holds a chain of holders starting at kFundStart. A replaced holder ends the day
    // before the change month, and the successor starts on its first day. Serials run on across
    // all slots.
    for (int slot = 0; slot < p.slotCount; ++slot) {
        QDate start = kFundStart;
        for (;;) {
            Staff s;
            s.serial = ++serial;
            s.slot = slot;
            s.careType = p.slotCareType[size_t(slot)];
            const bool female = s.careType == 2 ? rng.percent(90) : rng.percent(70);
            s.name = invented(rng, female);
            s.taj = freshTaj(rng, tajs);
            s.birth = birthDate(rng, 1950, 1985);
            s.birthPlace = p.settlements[size_t(rng.below(int(p.settlements.size())))].name;
            s.start = start;
            // Hours are 40 with 75% chance, otherwise 30 or 36 with even odds.
            const int hours = rng.percent(75) ? 40 : rng.percent(50) ? 30 : 36;
            if (s.careType == 2) {
                s.nursingHours = hours;
                const int q = rng.below(10);
                s.qualification = q < 3 ? u8("Okleveles ápoló") : q < 5 ? u8("Diplomás ápoló") : u8("Szakápoló");
                if (rng.percent(30))
                    s.extraQualification = rng.percent(50) ? u8("Sebészeti szakápoló") : u8("Geriátriai szakápoló");
            } else {
                s.specialHours = hours;
                s.qualification = s.careType == 4   ? u8("Gyógytornász")
                                  : s.careType == 5 ? u8("Fizioterápiás asszisztens")
                                                    : u8("Logopédus");
            }
            s.employment = hours == 40 ? QStringLiteral("M") : QStringLiteral("V");
            // Part-timers get another employer 60% of the time, and that job fills the week up to
            // 40 hours.
            if (hours < 40 && rng.percent(60)) {
                s.otherEmployer = u8("Városi Kórház");
                s.otherHours = 40 - hours;
            }
            // About one change of holder in twelve years.
            int changeAt = -1;
            // The first month that can bring a change is 12 months after the holder's start, so no
            // holder is replaced within their first year. No change is possible past the last
            // period.
            for (int m = monthIndex(start.year(), start.month()) + 12; m <= lastIndex; ++m) {
                if (rng.below(144) == 0) {
                    changeAt = m;
                    break;
                }
            }
            if (changeAt < 0) {
                p.staff.push_back(s);
                break;
            }
            s.end = firstDay(changeAt).addDays(-1);
            p.staff.push_back(s);
            start = firstDay(changeAt);
        }
    }

    // Contract periods; the latest is open-ended.
    static const std::array<QDate, 5> starts = {QDate(2004, 1, 1), QDate(2008, 1, 1), QDate(2012, 5, 1),
                                                QDate(2017, 1, 1), QDate(2021, 4, 1)};
    std::vector<QDate> used;
    for (const QDate& d : starts) {
        // Start dates after the last day of the final period are dropped, but the first is always
        // kept. Example: until 2010.06 keeps the 2004 and 2008 periods.
        if (d <= lastDay(lastIndex) || used.empty())
            used.push_back(d);
    }
    for (size_t i = 0; i < used.size(); ++i) {
        Contract c;
        c.start = used[i];
        if (i + 1 < used.size())
            c.end = used[i + 1].addDays(-1);
        c.number = QStringLiteral("OSZ-%1/%2").arg(kProvider).arg(c.start.year());
        // The second contract, for example, gets kProvider followed by "00201".
        c.finkod = kProvider + QStringLiteral("0%1").arg(int(i + 1), 2, 10, QLatin1Char('0')) + QStringLiteral("01");
        const double growth = 0.95 + 0.03 * double(i);
        // Example: 250 sheets with i = 0 give 3210 planned, 2568 normative and 642 extra. The
        // normative part splits into 2260 and 308, and the extra into 565 and 77. The second part
        // of each split is found by subtraction, so the parts always sum exactly.
        c.planned = int(std::lround(o.sheetsPerMonth * 13.5 * growth / 10.0)) * 10;
        c.normative = int(std::lround(c.planned * 0.8));
        c.extra = c.planned - c.normative;
        c.normNursing = int(std::lround(c.normative * 0.88));
        c.normSpecial = c.normative - c.normNursing;
        c.extraNursing = int(std::lround(c.extra * 0.88));
        c.extraSpecial = c.extra - c.extraNursing;
        p.contracts.push_back(c);
    }
    return p;
}

// Returns the first contract covering the day. A day outside every contract falls back to the
// first contract.
const Contract& contractOf(const Provider& p, const QDate& day) {
    for (const Contract& c : p.contracts) {
        if (c.start <= day && (c.end.isNull() || c.end >= day))
            return c;
    }
    return p.contracts.front();
}

} // namespace demo
