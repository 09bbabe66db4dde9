// The rows of a year's sheets, orders and visits, and the close records of the dispatched periods.

#include "sheetwriter.h"

namespace demo {

// Turns the buffered year of sheets into one LAP row and one ELREND row per sheet and one LAPB row
// per visit. Each table gets all its rows in a single insert, and then the buffers are cleared. An
// empty year writes nothing.
void SheetWriter::flushYear() {
    if (m_sheets.empty())
        return;
    std::vector<std::vector<QVariant>> lap, elrend, lapb;
    const auto& L = m_lap;
    const auto& E = m_elrend;
    const auto& B = m_lapb;
    // Column indices are looked up by name once per flush rather than once per row.
    const int lIdoszak = L("IDOSZAK"), lIntkod = L("INTKOD"), lFinkod = L("FINKOD"), lSorsz = L("SORSZ"),
              lResz = L("RESZ"), lTaj = L("TAJ"), lKozig = L("KOZIGKOD"), lTpotl = L("TPOTL"), lBnoki = L("BNOKI"),
              lBnorov = L("BNOROV"), lElb = L("ELB"), lApnap = L("APNAP"), lBnofo = L("BNOFO"), lBnomell = L("BNOMELL"),
              lBnoell = L("BNOELL"), lOrvos = L("ORVOSKOD"), lOrvtip = L("ORVTIP"), lElszviz = L("ELSZVIZ"),
              lElszam = L("ELSZAM"), lLezdat = L("LEZDAT"), lTev = L("TEVKODOK"), lAztip = L("AZTIP"),
              lTerkat = L("TERKAT"), lAllamp = L("ALLAMP"), lSzviz = L("SZVIZ"), lTele = L("TELE"),
              lElkuldve = L("ELKULDVE"), lAllapot = L("ALLAPOT");
    const int eIdoszak = E("IDOSZAK"), eIntkod = E("INTKOD"), eFinkod = E("FINKOD"), eSorsz = E("SORSZ"),
              eResz = E("RESZ"), eJorv = E("JORVKOD"), eElrend = E("ELREND"), eSzakvet = E("SZAKVET"),
              eGyak = E("GYAK"), eElviz = E("ELVIZDB"), eEngszam = E("ENGSZAM"), eEngdat = E("ENGDAT"),
              eElkuldve = E("ELKULDVE");
    const int bIdoszak = B("IDOSZAK"), bIntkod = B("INTKOD"), bFinkod = B("FINKOD"), bSorsz = B("SORSZ"),
              bResz = B("RESZ"), bTevkod = B("TEVKOD"), bElltip = B("ELLTIP"), bOnkep = B("ONKEP"),
              bApdatum = B("APDATUM"), bAptaj = B("APTAJ"), bVizitdb = B("VIZITDB"), bElido = B("ELIDO"),
              bElkuldve = B("ELKULDVE");
    const QString yes = QStringLiteral("I"), no = QStringLiteral("N"), star = QStringLiteral("*"),
                  paid = QString(QChar(0x171)); // "ű": every visit accounted by the fund
    for (const Sheet& s : m_sheets) {
        const Chain& c = m_chains[size_t(s.chain)];
        const Patient& pt = m_patients[size_t(c.patient)];
        const QString period = periodText(s.period);
        // Both values are either the period text or empty. They are shared by the three tables, so
        // the rows of one sheet agree on dispatch and accounting.
        const QString sent = dispatched(s.period) ? period : QString();
        const QString accounted = accountedBack(s.period) ? period : QString();
        auto row = L.blank();
        row[size_t(lIdoszak)] = period;
        row[size_t(lIntkod)] = kProvider;
        row[size_t(lFinkod)] = s.finkod;
        row[size_t(lSorsz)] = s.sorsz;
        row[size_t(lResz)] = s.resz;
        row[size_t(lTaj)] = pt.taj;
        row[size_t(lKozig)] = m_provider.settlements[size_t(pt.settlement)].code;
        row[size_t(lTpotl)] = pt.supplement ? yes : no;
        row[size_t(lBnoki)] = c.bnoki;
        row[size_t(lBnorov)] = c.bnorov;
        row[size_t(lElb)] = date(c.discharge);
        row[size_t(lApnap)] = c.inpatientDays;
        row[size_t(lBnofo)] = c.bnofo;
        row[size_t(lBnomell)] = c.bnomell;
        row[size_t(lBnoell)] = c.bnoell;
        row[size_t(lOrvos)] = m_doctors[size_t(c.doctor)].code;
        // Periods are compared as "YYYY.MM" text. ORVTIP is set only after 2024.04, and the three
        // fields below only from 2016.01 on.
        if (period > QLatin1String("2024.04"))
            row[size_t(lOrvtip)] = QStringLiteral("1");
        row[size_t(lElszviz)] = s.accounted;
        row[size_t(lElszam)] = s.elszam;
        row[size_t(lLezdat)] = date(s.closed);
        row[size_t(lTev)] = s.activities;
        if (period >= QLatin1String("2016.01")) {
            row[size_t(lAztip)] = QStringLiteral("1");
            row[size_t(lTerkat)] = QStringLiteral("01");
            row[size_t(lAllamp)] = QStringLiteral("HUN");
        }
        // This equals the number of LAPB rows written for the sheet below.
        row[size_t(lSzviz)] = int(s.visits.size());
        if (s.full)
            row[size_t(lTele)] = star;
        row[size_t(lElkuldve)] = sent;
        if (!accounted.isEmpty())
            row[size_t(lAllapot)] = paid;
        lap.push_back(std::move(row));

        auto order = E.blank();
        order[size_t(eIdoszak)] = period;
        order[size_t(eIntkod)] = kProvider;
        order[size_t(eFinkod)] = s.finkod;
        order[size_t(eSorsz)] = s.sorsz;
        order[size_t(eResz)] = s.resz;
        // A negative proposer means none, and JORVKOD stays blank.
        if (c.proposer >= 0)
            order[size_t(eJorv)] = m_doctors[size_t(c.proposer)].code;
        order[size_t(eElrend)] = s.ordered;
        order[size_t(eSzakvet)] = s.started;
        order[size_t(eGyak)] = s.frequency;
        order[size_t(eElviz)] = s.orderedVisits;
        order[size_t(eEngszam)] = s.permit;
        order[size_t(eEngdat)] = date(s.permitDate);
        order[size_t(eElkuldve)] = sent;
        elrend.push_back(std::move(order));

        for (const Visit& v : s.visits) {
            auto b = B.blank();
            b[size_t(bIdoszak)] = period;
            b[size_t(bIntkod)] = kProvider;
            b[size_t(bFinkod)] = s.finkod;
            b[size_t(bSorsz)] = s.sorsz;
            b[size_t(bResz)] = s.resz;
            b[size_t(bTevkod)] = v.activity;
            b[size_t(bElltip)] = v.careType;
            b[size_t(bOnkep)] = s.state;
            b[size_t(bApdatum)] = v.day;
            b[size_t(bAptaj)] = v.nurse;
            b[size_t(bVizitdb)] = 1;
            b[size_t(bElido)] = accounted;
            b[size_t(bElkuldve)] = sent;
            lapb.push_back(std::move(b));
        }
        if (dispatched(s.period))
            ++m_sentPerPeriod[s.period];
    }
    m_lapTable->insertRecords(lap);
    m_elrendTable->insertRecords(elrend);
    m_lapbTable->insertRecords(lapb);
    m_summary.sheets += int(lap.size());
    m_summary.visits += int(lapb.size());
    m_sheets.clear();
    m_pending.clear(); // a first partial invoice never waits across a year end
}

// Writes one ZARAS row per dispatched period. Its dates are drawn from m_rng, so they depend on
// every draw made before this call.
void SheetWriter::writeCloseRecords() {
    const Layout zaras("ZARAS");
    std::vector<std::vector<QVariant>> rows;
    for (const auto& [period, sheets] : m_sentPerPeriod) {
        auto r = zaras.blank();
        const QString text = periodText(period);
        r[size_t(zaras("IDOSZAK"))] = text;
        // The close date falls 1 to 8 days after the first day of the following month.
        r[size_t(zaras("ZARAS"))] = firstDay(period + 1).addDays(m_rng.range(1, 8));
        r[size_t(zaras("LAPOKSZ"))] = sheets;
        if (accountedBack(period)) {
            // Only periods accounted back get a return date, drawn 9 to 24 days after the first
            // day of the month after next, and a fee and an advance.
            r[size_t(zaras("RUKKULD"))] = firstDay(period + 2).addDays(m_rng.range(9, 24));
            r[size_t(zaras("ALAPDIJ"))] = baseFee(text);
            // Example: 100 sheets with a base fee of 5000 give 100 × 13 × 5000 / 2000 × 1000 =
            // 3,250,000.
            r[size_t(zaras("ELOLEG"))] = double(sheets * 13 * baseFee(text) / 2000 * 1000);
        }
        rows.push_back(std::move(r));
    }
    auto t = createOwned(m_dir, zaras);
    t->insertRecords(rows);
    addTags(*t, zaras);
    // This counts the dispatched periods, whether or not they were accounted back.
    m_summary.closedPeriods = int(rows.size());
}

} // namespace demo
