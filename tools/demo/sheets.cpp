// The plan of each month: chains of orders, new patients, sheets and partial invoices, and their visits
// within the staff's capacity.

#include "sheetwriter.h"

#include <cmath>

namespace demo {

// Seeds the generator from o.seed, then fixes the month range, the provider, the TAJ set, the
// diagnosis code pools and the doctors that every later month draws from.
SheetWriter::SheetWriter(const QString& dataDir, const Options& o)
    : m_dir(dataDir), m_options(o), m_rng(o.seed * 0x9E3779B97F4A7C15ULL + 101), m_lap("LAP"), m_elrend("ELREND"),
      m_lapb("LAPB") {
    // m_first and m_last are month indexes (year * 12 + month - 1), so run can walk the months
    // with ++p across year ends.
    m_last = monthIndex(lastPeriod(o));
    m_first = monthIndex(firstPeriod(o));
    m_provider = buildProvider(o, periodText(m_last));
    // Staff TAJ numbers go into the used set first, so the set handed to freshTaj for each patient
    // already holds them.
    for (const Staff& s : m_provider.staff)
        m_tajs.insert(s.taj);
    for (const Bno& b : bnoList()) {
        // Codes shorter than four characters are the three-character stems from bnoList; only
        // subcodes such as "C500" are kept, and those starting with Z go to their own pool, used
        // for bnoell.
        if (b.code.size() < 4)
            continue;
        (b.code.startsWith(u'Z') ? m_zCodes : m_codes).push_back(b.code);
    }
    // For example, 30 sheets a month gives 15 doctors, while 10 sheets a month still gives 8.
    const int doctors = std::max(8, o.sheetsPerMonth / 2);
    std::unordered_set<QString> codes;
    for (int i = 0; i < doctors; ++i) {
        Doctor d;
        // Redraws until the five-digit code is new; insert(...).second is false for a code already
        // in the set, so doctor codes are unique.
        do {
            d.code = QString::number(m_rng.range(10000, 99999));
        } while (!codes.insert(d.code).second);
        d.name = QStringLiteral("Dr. ") + invented(m_rng, m_rng.percent(55));
        m_doctors.push_back(d);
    }
}

Summary SheetWriter::run() {
    // The three tables exist before the month loop, since flushYear runs inside it.
    m_lapTable = createOwned(m_dir, m_lap);
    m_elrendTable = createOwned(m_dir, m_elrend);
    m_lapbTable = createOwned(m_dir, m_lapb);
    for (int p = m_first; p <= m_last; ++p) {
        // At the first month and at every January, the year gathered so far is flushed and serial
        // numbers restart, so sorsz counts within one year.
        if (p == m_first || monthOf(p) == 1) {
            flushYear();
            m_serial = 0;
        }
        month(p);
    }
    // The last year, possibly incomplete, is flushed after the loop.
    flushYear();
    addTags(*m_lapTable, m_lap);
    addTags(*m_elrendTable, m_elrend);
    addTags(*m_lapbTable, m_lapb);
    // Resetting the pointers destroys the table objects before the master data and close records
    // are written.
    m_lapTable.reset();
    m_elrendTable.reset();
    m_lapbTable.reset();
    writeMasterData();
    writeCloseRecords();
    m_summary.firstPeriod = periodText(m_first);
    m_summary.lastPeriod = periodText(m_last);
    // Both ends count: 2023.01 to 2023.12 gives 12 periods.
    m_summary.periods = m_last - m_first + 1;
    m_summary.patients = int(m_patients.size());
    m_summary.doctors = int(m_doctors.size());
    m_summary.staff = int(m_provider.staff.size());
    return m_summary;
}

void SheetWriter::month(int p) {
    // Each slot's room is reset before any visit of the month is placed.
    startCapacity(p);
    int count = 0;
    // Second partial invoices of last month's first ones.
    std::vector<std::pair<size_t, int>> pending;
    // Swapping moves last month's first parts into a local list and empties m_pending, so first
    // parts that order creates below wait for next month instead of being continued now.
    pending.swap(m_pending);
    for (const auto& [a, chain] : pending) {
        secondPart(p, a, chain);
        ++count;
    }
    for (size_t c = 0; c < m_active.size(); ++c) {
        // Only chains whose next order falls in this month get one; a chain that split last month
        // has nextPeriod p + 1 and is skipped, its second part having been made above.
        if (m_chains[size_t(m_active[c])].nextPeriod == p) {
            order(p, m_active[c]);
            ++count;
        }
    }
    // New chains fill the month up to sheetsPerMonth: with 40 wanted, 3 second parts and 25
    // continuations, 12 chains start; none start if the count is already reached.
    while (count < m_options.sheetsPerMonth) {
        m_active.push_back(newChain(p));
        order(p, m_active.back());
        ++count;
    }
    // Chains that ended this month leave the active list.
    std::vector<int> still;
    // Keeps chains whose next order lies after this month.
    for (const int c : m_active) {
        if (m_chains[size_t(c)].nextPeriod > p)
            still.push_back(c);
    }
    m_active.swap(still);
}

int SheetWriter::newChain(int p) {
    Chain c;
    // A patient cared for earlier comes back now and then; most are new.
    if (!m_idle.empty() && m_rng.percent(25)) {
        const size_t i = size_t(m_rng.below(int(m_idle.size())));
        if (m_idle[i].second < p) {
            c.patient = m_idle[i].first;
            // Removes the entry by moving the last one into its place; the order of m_idle is not
            // relied on.
            m_idle[i] = m_idle.back();
            m_idle.pop_back();
        } else {
            c.patient = newPatient(p);
        }
    } else {
        c.patient = newPatient(p);
    }
    c.orders = 1;
    // 40% of chains have a single order; the rest have at least two, each further one with 55%
    // chance, up to six.
    if (!m_rng.percent(40)) {
        c.orders = 2;
        while (c.orders < 6 && m_rng.percent(55))
            ++c.orders;
    }
    c.nextPeriod = p;
    const int s = m_rng.below(100);
    // State 1 at 35%, state 2 at 45%, state 3 at 20%.
    c.state = s < 35 ? 1 : s < 80 ? 2 : 3;
    c.doctor = m_rng.below(int(m_doctors.size()));
    if (m_rng.percent(60)) {
        c.proposer = m_rng.below(int(m_doctors.size()));
        // A proposer equal to the ordering doctor is dropped; -1 means no proposer.
        if (c.proposer == c.doctor)
            c.proposer = -1;
    }
    c.bnofo = m_rng.pick(m_codes);
    c.bnorov = m_rng.percent(30) ? c.bnofo : m_rng.pick(m_codes);
    // 45% of chains follow an inpatient stay, with discharge 1 to 20 days before the month's first
    // day.
    if (m_rng.percent(45)) {
        c.bnoki = m_rng.percent(70) ? c.bnofo : m_rng.pick(m_codes);
        c.inpatientDays = m_rng.range(2, 40);
        c.discharge = firstDay(p).addDays(-m_rng.range(1, 20));
    }
    if (m_rng.percent(50))
        c.bnomell = m_rng.pick(m_codes);
    if (m_rng.percent(60))
        c.bnoell = m_rng.pick(m_zCodes);
    const int mains = m_rng.range(1, 3);
    // Duplicates are rejected; nursingMain lists some codes more than once, so those are picked
    // more often.
    while (int(c.main.size()) < mains) {
        const QString code = m_rng.pick(nursingMain());
        if (std::find(c.main.begin(), c.main.end(), code) == c.main.end())
            c.main.push_back(code);
    }
    m_chains.push_back(c);
    // The index stays valid, as m_chains only grows.
    return int(m_chains.size()) - 1;
}

int SheetWriter::newPatient(int p) {
    Patient pt;
    const bool female = m_rng.percent(62);
    pt.sex = female ? QStringLiteral("N") : QStringLiteral("F");
    if (female && m_rng.percent(40)) {
        // A married woman's name after her husband's: "Kovács Jánosné".
        const QString husband = m_rng.pick(surnames());
        pt.name = husband + u' ' + m_rng.pick(maleNames()) + QStringLiteral("né");
    } else {
        pt.name = invented(m_rng, female);
    }
    pt.taj = freshTaj(m_rng, m_tajs);
    const auto& served = m_provider.served;
    // Most patients live in the provider's seat.
    pt.settlement = m_rng.percent(40) ? served[0] : served[size_t(m_rng.below(int(served.size())))];
    pt.street = m_rng.pick(streets());
    pt.street += QStringLiteral(" %1.").arg(m_rng.range(1, 120));
    pt.birthPlace = m_provider.settlements[size_t(m_rng.below(int(m_provider.settlements.size())))].name;
    // Birth years lie 97 to 55 years before the period's year.
    pt.birth = birthDate(m_rng, yearOf(p) - 97, yearOf(p) - 55);
    // Only patients in outskirts settlements can get the supplement, 40% of them.
    pt.supplement = m_provider.settlements[size_t(pt.settlement)].outskirts && m_rng.percent(40);
    m_patients.push_back(pt);
    return int(m_patients.size()) - 1;
}

// One order of a chain in period p: a full sheet, or a first partial invoice continued next month.
void SheetWriter::order(int p, int chainIndex) {
    Chain& c = m_chains[size_t(chainIndex)];
    // elszam counts the chain's orders so far; the order that reaches the planned count is the
    // last.
    ++c.elszam;
    const bool lastOrder = c.elszam >= c.orders;
    const QDate first = firstDay(p);
    const int dim = first.daysInMonth();
    Sheet s;
    s.period = p;
    s.chain = chainIndex;
    // Five digits, zero-padded: the seventh sheet of the year gets "00007".
    s.sorsz = QStringLiteral("%1").arg(++m_serial, 5, 10, QLatin1Char('0'));
    s.finkod = contractOf(m_provider, first).finkod;
    s.elszam = c.elszam;
    s.state = c.state;
    const int r = m_rng.below(100);
    // 93% of orders are for 14 visits, 5% for 12 or 13, 2% for 9 to 11.
    s.orderedVisits = r < 93 ? 14 : r < 98 ? m_rng.range(12, 13) : m_rng.range(9, 11);
    static const auto frequencies = list({"heti 3x", "heti 4x", "heti 5x", "naponta", "kétnaponta", "hetente 3 alk."});
    s.frequency = m_rng.pick(frequencies);
    chooseMix(s);

    // No first partial invoice in December: its continuation would fall into another year.
    const bool split = monthOf(p) != 12 && m_rng.percent(5);
    int n = 0;
    int startDay = 0;
    if (split) {
        s.resz = QStringLiteral("A");
        // A first part starts 2 to 9 days before month end; n is at least 2, fits the remaining
        // days and leaves a visit for the second part. With 30 days and start 25: n in 2..6.
        startDay = m_rng.range(dim - 9, dim - 2);
        n = m_rng.range(2, std::min(dim - startDay + 1, s.orderedVisits - 1));
    } else {
        const int v = m_rng.below(100);
        // 88% use all ordered visits, 9% one fewer, 3% two to four fewer; the max keeps at least
        // one visit.
        n = v < 88 ? s.orderedVisits : v < 97 ? s.orderedVisits - 1 : s.orderedVisits - m_rng.range(2, 4);
        n = std::max(1, n);
        // The start day leaves room for n - 1 later days: a first order starts on day 1 to 12, a
        // continuation on day 1 to 3.
        startDay = c.elszam == 1 ? m_rng.range(1, std::min(12, dim - n + 1)) : m_rng.range(1, 3);
    }
    s.started = first.addDays(startDay - 1);
    // Ordered 0 to 6 days before the start for a chain's first order, 0 to 3 for later ones.
    s.ordered = s.started.addDays(-(c.elszam == 1 ? m_rng.range(0, 6) : m_rng.range(0, 3)));
    if (c.elszam >= 5) {
        // From the fifth continuous order the fund's individual permission is needed.
        s.permit = m_rng.range(1000, 9999);
        s.permitDate = s.ordered.addDays(-m_rng.range(0, 10));
    }
    // The other n - 1 days are distinct, later than the start and sorted, so putting the start day
    // in front keeps the days ascending and visits.back() is the latest.
    std::vector<int> days = m_rng.distinct(n - 1, startDay + 1, dim);
    days.insert(days.begin(), startDay);
    visits(s, days);
    if (!split && lastOrder)
        s.closed = std::min(s.visits.back().day.addDays(m_rng.range(0, 2)), lastDay(p));
    s.activities = activityString(periodText(p), sheetActivities(c, s, p));
    m_sheets.push_back(s);
    if (split) {
        m_pending.emplace_back(m_sheets.size() - 1, chainIndex);
        // The second part is made next month through m_pending, so the chain's next order comes
        // two months on.
        c.nextPeriod = p + 2;
    } else {
        c.nextPeriod = p + 1;
    }
    // A split last order is finished by secondPart instead.
    if (lastOrder && !split)
        finish(chainIndex, p);
}

// The next partial invoice of the first one at `a`: same serial number, order and episode data.
void SheetWriter::secondPart(int p, size_t a, int chainIndex) {
    Chain& c = m_chains[size_t(chainIndex)];
    // A copy of the first part: serial number, order dates, frequency and chain stay; the visits
    // are replaced below.
    Sheet s = m_sheets[a];
    const int before = int(s.visits.size());
    s.period = p;
    s.resz = QStringLiteral("B");
    s.finkod = contractOf(m_provider, firstDay(p)).finkod;
    s.accounted = before;
    // At least 1, because the first part took at most orderedVisits - 1 visits.
    const int room = s.orderedVisits - before;
    // 60% use all remaining visits, the rest 1 to room of them.
    const int n = m_rng.percent(60) ? room : m_rng.range(1, room);
    const int dim = firstDay(p).daysInMonth();
    // Visit days fall within the first 20 days of the month.
    visits(s, m_rng.distinct(n, 1, std::min(dim, 20)));
    const bool lastOrder = c.elszam >= c.orders;
    if (lastOrder)
        s.closed = std::min(s.visits.back().day.addDays(m_rng.range(0, 2)), lastDay(p));
    s.activities = activityString(periodText(p), sheetActivities(c, s, p));
    // The episode's allowance of 14 visits used up: both partial invoices carry the mark.
    s.full = before + n == 14;
    // Index a still addresses the first part, as a split never starts in December and both parts
    // fall in the same year.
    m_sheets[a].full = s.full;
    m_sheets.push_back(s);
    if (lastOrder)
        finish(chainIndex, p);
}

void SheetWriter::finish(int chainIndex, int p) {
    // A value far above any month index, so the nextPeriod check in month never matches this chain
    // again.
    m_chains[size_t(chainIndex)].nextPeriod = std::numeric_limits<int>::max() / 2;
    // The patient becomes idle with this period; newChain reuses them only in a later month.
    m_idle.emplace_back(m_chains[size_t(chainIndex)].patient, p);
}

void SheetWriter::chooseMix(Sheet& s) {
    const int r = m_rng.below(100);
    // 82% nursing only, 8% special only, 10% mixed.
    s.mix = r < 82 ? 0 : r < 90 ? 1 : 2;
    const int t = m_rng.below(100);
    // Special care type 4 at 70%, 5 and 6 at 15% each.
    s.specialType = t < 70 ? 4 : t < 85 ? 5 : 6;
    if (s.mix != 0 && s.state == 3)
        s.state = 2; // a self-caring patient gets no special care
}

std::vector<QString> SheetWriter::sheetActivities(const Chain& c, const Sheet& s, int p) {
    std::vector<QString> codes;
    bool nursing = false;
    bool special = false;
    for (const Visit& v : s.visits) {
        (v.careType == 2 ? nursing : special) = true;
    }
    if (nursing)
        codes = c.main;
    if (special)
        codes.push_back(QStringLiteral("11"));
    // The extra code comes from the set valid for the period.
    if (nursing && m_rng.percent(30))
        codes.push_back(m_rng.pick(extraActivities(periodText(p))));
    return codes;
}

void SheetWriter::visits(Sheet& s, const std::vector<int>& days) {
    const Chain& c = m_chains[size_t(s.chain)];
    const int n = int(days.size());
    // mix 1 makes every visit special, mix 0 none.
    std::vector<bool> special(size_t(n), s.mix == 1);
    // A mixed sheet gets 2 to min(5, n - 1) special visits, so one nursing visit always remains;
    // with fewer than 3 visits it stays nursing only.
    if (s.mix == 2 && n >= 3) {
        for (const int i : m_rng.distinct(m_rng.range(2, std::min(5, n - 1)), 0, n - 1))
            special[size_t(i)] = true;
    }
    int nursingCount = 0;
    for (const bool b : special)
        nursingCount += b ? 0 : 1;
    // One nurse and one therapist are chosen for the whole sheet by their visit counts; takeVisit
    // moves to another holder when the chosen slot runs out.
    const int nurse = chooseStaff(2, nursingCount);
    const int therapist = chooseStaff(s.specialType, n - nursingCount);
    const QDate first = firstDay(s.period);
    s.visits.clear();
    for (int i = 0; i < n; ++i) {
        Visit v;
        v.day = first.addDays(days[size_t(i)] - 1);
        if (special[size_t(i)]) {
            v.careType = s.specialType;
            v.activity = QStringLiteral("11");
            v.nurse = takeVisit(s.specialType, therapist);
        } else {
            v.careType = 2;
            // Each nursing visit takes a random main activity of the chain.
            v.activity = c.main[size_t(m_rng.below(int(c.main.size())))];
            v.nurse = takeVisit(2, nurse);
        }
        s.visits.push_back(v);
    }
}

void SheetWriter::startCapacity(int p) {
    const QDate first = firstDay(p);
    const QString period = periodText(p);
    // Every slot starts without holder or room; only staff employed on the month's first day fill
    // a slot, with room from visitFrame.
    m_holder.assign(size_t(m_provider.slotCount), -1);
    m_room.assign(size_t(m_provider.slotCount), 0);
    for (size_t i = 0; i < m_provider.staff.size(); ++i) {
        const Staff& s = m_provider.staff[i];
        // A null end date means the person is still employed.
        if (s.start <= first && (s.end.isNull() || s.end >= first)) {
            m_holder[size_t(s.slot)] = int(i);
            m_room[size_t(s.slot)] = visitFrame(period, s.nursingHours, s.specialHours);
        }
    }
}

// A holder of this care type with room for `visits`, or the one with the most room.
int SheetWriter::chooseStaff(int careType, int visits) {
    std::vector<int> fits;
    int best = -1;
    for (int slot = 0; slot < m_provider.slotCount; ++slot) {
        // Skips slots of other care types and slots without a holder.
        if (m_provider.slotCareType[size_t(slot)] != careType || m_holder[size_t(slot)] < 0)
            continue;
        if (m_room[size_t(slot)] >= visits)
            fits.push_back(slot);
        if (best < 0 || m_room[size_t(slot)] > m_room[size_t(best)])
            best = slot;
    }
    // Picks at random among slots that fit, else the roomiest; -1 when no slot of the care type
    // has a holder.
    return fits.empty() ? best : m_rng.pick(fits);
}

QString SheetWriter::takeVisit(int careType, int slot) {
    // An unset or exhausted slot is replaced by any holder with room for one visit, or else the
    // roomiest.
    if (slot < 0 || m_room[size_t(slot)] <= 0) {
        const int other = chooseStaff(careType, 1);
        if (other >= 0)
            slot = other;
    }
    // Reached only when no slot of this care type has a holder this month.
    if (slot < 0)
        throw std::logic_error("no staff for care type " + std::to_string(careType));
    // Each visit uses one unit of room; the holder's TAJ becomes the visit's nurse.
    --m_room[size_t(slot)];
    return m_provider.staff[size_t(m_holder[size_t(slot)])].taj;
}

} // namespace demo
