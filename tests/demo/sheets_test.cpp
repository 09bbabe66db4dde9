/*
 * Generates a full demo home for three date ranges, each spanning rule changes. It checks that the
 * sheet tables Lap, Elrend and Lapb agree with each other, with the master data, with the fund's
 * files and with the entry rules. Counts must match the summary, keys must join one to one, visits
 * must lie in their period and allowance, and codes must resolve. Serial numbers and partial
 * invoices must pair up, nurses must stay in their hour frames, and dispatched periods must have
 * close records. Sheets::data() generates and reads each range once and caches it; the tests only
 * read it. Generation is also checked to be byte-for-byte repeatable for a seed.
 */
#include "common/kozos.h"
#include "data/catalogue.h"
#include "demo/generator.h"
#include "rows.h"
#include "sql/database.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <set>

using demotest::readRows;
using demotest::Row;

namespace {

QString latin(const char* s) {
    return QString::fromLatin1(s);
}

// A sheet is identified by period, serial number and part, joined with '|' so rows of Lap, Elrend
// and Lapb can be matched. For example, 2016.02|00007| is a sheet with no part.
QString key(const Row& r) {
    return r.s("IDOSZAK") + u'|' + r.s("SORSZ") + u'|' + r.s("RESZ");
}

// Gives the yyyy.MM form used by IDOSZAK, so periods compare as plain strings.
QString periodOf(const QDate& d) {
    return d.toString(QStringLiteral("yyyy.MM"));
}

// Ranges across the rule changes the sheets follow: the activity lists of 2009.09 and year ends, the
// identifier fields of 2016.01, the doctor type of 2024.05.
struct Range {
    const char* until;
    int years;
    int sheetsPerMonth;
};
// Lets gtest print a range readably in failure messages.
void PrintTo(const Range& r, std::ostream* os) {
    *os << r.years << " years to " << r.until << ", " << r.sheetsPerMonth << " sheets a month";
}
// Two years to 2010.03 span 2008.04–2010.03, crossing 2009.09 and two year ends. One year to
// 2016.02 crosses 2016.01, and one year to 2024.07 crosses 2024.05.
const Range kRanges[] = {{"2010.03", 2, 40}, {"2016.02", 1, 30}, {"2024.07", 1, 30}};

// The activity string holds each code of the period's list at its own position, blanks elsewhere.
bool inFixedPositions(const QString& activities, const QString& period) {
    // The two code lists, before and from 2009.09. The activity string lays each code's characters
    // side by side, so the earlier layout is 32 characters wide and the later one 30.
    const char* before[] = {"1",  "2",  "3a", "3b", "4",  "5",  "6",  "7",  "8a", "8b",
                            "8c", "9a", "9b", "9c", "9d", "9e", "9f", "10", "11"};
    const char* from2009[] = {"1",  "2",  "3a", "3b", "4",  "5",  "6",  "7",  "8a",
                              "8b", "8c", "9b", "9c", "9d", "10", "11", "12", "13"};
    std::vector<QString> codes;
    if (period >= QLatin1String("2009.09"))
        std::transform(std::begin(from2009), std::end(from2009), std::back_inserter(codes), latin);
    else
        std::transform(std::begin(before), std::end(before), std::back_inserter(codes), latin);
    int width = 0;
    for (const QString& c : codes)
        width += int(c.size());
    // A string longer than the layout, or entirely blank, is rejected. A shorter one is padded
    // with blanks, so missing trailing slots count as empty.
    if (activities.size() > width || activities.trimmed().isEmpty())
        return false;
    const QString padded = activities.leftJustified(width, u' ');
    int at = 0;
    for (const QString& c : codes) {
        const QString part = padded.mid(at, c.size());
        // Each slot must hold exactly its own code or only blanks. From 2009.09, for example,
        // characters 2–3 must be 3a or two blanks.
        if (part != c && !part.trimmed().isEmpty())
            return false;
        at += int(c.size());
    }
    return true;
}

// Everything one range produces: the home, its options and summary, each table's live rows, and
// lookups from a sheet key to its Lap row, its Elrend row and its Lapb visits. The lookups point
// into the row vectors, so those vectors must not change once the maps are filled.
struct Data {
    testsupport::TempDir home;
    demo::Options options;
    demo::Summary summary;
    QString dir;
    std::vector<Row> lap, elrend, lapb, beteg, orvos, apol, szolgsz, szerz, bno, telepul, zaras;
    std::map<QString, const Row*> lapByKey, elrendByKey;
    std::map<QString, std::vector<const Row*>> visitsByKey;
};

class Sheets : public ::testing::TestWithParam<Range> {
protected:
    // Generated once per range and shared by the tests, which only read.
    static const Data& data() {
        // Keyed by the end period, which differs for every range in kRanges. Each range is
        // generated on its first use and kept until the test program ends.
        static std::map<QString, std::unique_ptr<Data>> cache;
        const Range& r = GetParam();
        auto& slot = cache[latin(r.until)];
        if (!slot) {
            auto d = std::make_unique<Data>();
            // A fixed seed gives every test of a range the same data.
            d->options.seed = 11;
            d->options.years = r.years;
            d->options.sheetsPerMonth = r.sheetsPerMonth;
            d->options.until = latin(r.until);
            d->summary = demo::writeHome(d->home.path(), d->options);
            d->dir = d->home.file(QStringLiteral("DATA"));
            d->lap = readRows(d->dir, "Lap.dbf");
            d->elrend = readRows(d->dir, "Elrend.dbf");
            d->lapb = readRows(d->dir, "Lapb.dbf");
            d->beteg = readRows(d->dir, "Beteg.dbf");
            d->orvos = readRows(d->dir, "Orvos.dbf");
            d->apol = readRows(d->dir, "Apol.dbf");
            d->szolgsz = readRows(d->dir, "Szolgsz.dbf");
            d->szerz = readRows(d->dir, "Szerz.dbf");
            d->bno = readRows(d->dir, "Bnotorzs.dbf");
            d->telepul = readRows(d->dir, "Telepul.dbf");
            d->zaras = readRows(d->dir, "Zaras.dbf");
            // Pointers are taken only after every vector is filled. A repeated key in Lap or
            // Elrend would keep only the last row, while Lapb keys collect all visits of a sheet.
            for (const Row& x : d->lap)
                d->lapByKey[key(x)] = &x;
            for (const Row& x : d->elrend)
                d->elrendByKey[key(x)] = &x;
            for (const Row& x : d->lapb)
                d->visitsByKey[key(x)].push_back(&x);
            slot = std::move(d);
        }
        return *slot;
    }
};

// Names each instance after its end period without the dot, for example until201003.
INSTANTIATE_TEST_SUITE_P(Ranges, Sheets, ::testing::ValuesIn(kRanges), [](const ::testing::TestParamInfo<Range>& i) {
    return "until" + QString::fromLatin1(i.param.until).remove(u'.').toStdString();
});

TEST_P(Sheets, RowsMatchTheSummaryAndTheRequestedDensity) {
    const Data& d = data();
    // Each count the summary reports must equal the live rows read back.
    EXPECT_EQ(d.summary.sheets, int(d.lap.size()));
    EXPECT_EQ(d.summary.visits, int(d.lapb.size()));
    EXPECT_EQ(d.summary.patients, int(d.beteg.size()));
    EXPECT_EQ(d.summary.lastPeriod, latin(GetParam().until));
    // Twelve periods per year, and each must hold exactly sheetsPerMonth sheets.
    EXPECT_EQ(d.summary.periods, 12 * GetParam().years);
    std::map<QString, int> perPeriod;
    for (const Row& r : d.lap)
        ++perPeriod[r.s("IDOSZAK")];
    EXPECT_EQ(int(perPeriod.size()), d.summary.periods);
    for (const auto& [period, n] : perPeriod)
        EXPECT_EQ(n, GetParam().sheetsPerMonth) << period.toStdString();
    // Average visits per sheet must lie strictly between 12 and 14. For example, 40 sheets with
    // 520 visits give 13.
    const double perSheet = double(d.lapb.size()) / double(d.lap.size());
    EXPECT_GT(perSheet, 12.0);
    EXPECT_LT(perSheet, 14.0);
}

// The relations the program's SQL joins rely on, asked through the SQL layer itself.
TEST_P(Sheets, SheetTablesJoinOnTheSheetKey) {
    // The database is opened on the same DATA directory the rows were read from.
    sql::Database db(data().dir);
    // Each statement counts violations and must give zero: visits with no sheet, sheets without
    // exactly one order, and sheets whose SZVIZ differs from their number of visits. RESZ is
    // compared with 'is' so that blank parts, read as null, still match.
    const char* zeroes[] = {
        "select count(*) from lapb b where not exists "
        "(select 1 from lap a where a.sorsz=b.sorsz and a.resz is b.resz and a.idoszak=b.idoszak)",
        "select count(*) from lap a where (select count(*) from elrend c "
        "where c.sorsz=a.sorsz and c.resz is a.resz and c.idoszak=a.idoszak) <> 1",
        "select count(*) from lap a where a.szviz <> (select count(*) from lapb b "
        "where a.sorsz=b.sorsz and a.resz is b.resz and a.idoszak=b.idoszak)",
    };
    for (const char* statement : zeroes) {
        sql::Query q(db, latin(statement));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toLongLong(), 0) << statement;
    }
    EXPECT_EQ(data().elrend.size(), data().lap.size());
    // The month's figures see every visit of the month.
    const QString period = latin(GetParam().until);
    // Groups the end period's visits by sheet and visit fields. The sum of vizitdb over all groups
    // must equal the number of visit rows in the period, which holds because every visit has
    // VIZITDB 1.
    sql::Query q(db, QStringLiteral("select a.elszam,a.tpotl,sum(b.vizitdb) as vizitdb,b.elltip,b.onkep "
                                    "from lap a, lapb b where a.idoszak=?1 and a.sorsz=b.sorsz and a.resz is b.resz "
                                    "and a.idoszak=b.idoszak group by a.elszam,a.tpotl,b.elltip,b.onkep"));
    q.bind(1, period);
    qlonglong total = 0;
    while (q.next())
        total += q.value(QStringLiteral("vizitdb")).toLongLong();
    qlonglong expected = 0;
    for (const Row& v : data().lapb)
        expected += v.s("IDOSZAK") == period;
    EXPECT_EQ(total, expected);
}

// What the entry form's checks demand of the order, the visits and the 14-visit allowance.
TEST_P(Sheets, VisitsLieInTheirPeriodAndWithinTheOrder) {
    const Data& d = data();
    for (const Row& s : d.lap) {
        SCOPED_TRACE(key(s).toStdString());
        // at() throws if a sheet has no order or no visits, failing the test.
        const Row& e = *d.elrendByKey.at(key(s));
        const auto& visits = d.visitsByKey.at(key(s));
        const int n = int(visits.size());
        ASSERT_GE(n, 1);
        EXPECT_EQ(s.n("SZVIZ"), n);
        EXPECT_GE(e.n("ELVIZDB"), 1);
        EXPECT_LE(e.n("ELVIZDB"), 14);
        EXPECT_LE(n + s.n("ELSZVIZ"), e.n("ELVIZDB")); // the allowance of the order and of 14
        EXPECT_GE(s.n("ELSZAM"), 1);
        // The order date is on or before the start of care, and its month is no later than the
        // sheet's period.
        EXPECT_LE(e.d("ELREND"), e.d("SZAKVET"));
        EXPECT_LE(periodOf(e.d("ELREND")), s.s("IDOSZAK"));
        EXPECT_FALSE(e.s("GYAK").isEmpty());
        // From the fifth order number on, an approval number and date are required; below five,
        // both must be empty.
        if (s.n("ELSZAM") >= 5) {
            EXPECT_GT(e.n("ENGSZAM"), 0);
            EXPECT_FALSE(e.blank("ENGDAT"));
        } else {
            EXPECT_EQ(e.n("ENGSZAM"), 0);
            EXPECT_TRUE(e.blank("ENGDAT"));
        }
        std::set<QDate> days;
        // Visits fall in the sheet's month, on or after the start of care, and on a closed sheet
        // no later than LEZDAT. There is at most one visit per day.
        for (const Row* v : visits) {
            const QDate day = v->d("APDATUM");
            EXPECT_EQ(periodOf(day), s.s("IDOSZAK"));
            EXPECT_GE(day, e.d("SZAKVET"));
            if (!s.blank("LEZDAT")) {
                EXPECT_LE(day, s.d("LEZDAT"));
            }
            EXPECT_TRUE(days.insert(day).second) << "two visits on one day";
            EXPECT_EQ(v->n("VIZITDB"), 1);
        }
        if (!s.blank("LEZDAT")) {
            EXPECT_LE(periodOf(s.d("LEZDAT")), s.s("IDOSZAK"));
        }
        // A sheet with a BNOKI code must also have ELB and a positive APNAP.
        if (!s.blank("BNOKI")) {
            EXPECT_FALSE(s.blank("ELB"));
            EXPECT_GT(s.n("APNAP"), 0);
        }
    }
}

TEST_P(Sheets, CareTypesActivitiesAndPatientStateFollowTheRules) {
    const Data& d = data();
    for (const Row& s : d.lap) {
        SCOPED_TRACE(key(s).toStdString());
        const QString period = s.s("IDOSZAK");
        const QString activities = s.get("TEVKODOK").toString();
        EXPECT_TRUE(inFixedPositions(activities, period)) << activities.toStdString();
        std::set<int> states;
        bool special = false;
        for (const Row* v : d.visitsByKey.at(key(s))) {
            const int care = v->n("ELLTIP");
            const QString code = v->s("TEVKOD");
            // Type 2 visits never carry code 11 and the other types always do. Any type other than
            // 2 counts as special care.
            EXPECT_TRUE(care == 2 || care == 4 || care == 5 || care == 6) << care;
            special |= care != 2;
            if (care == 2) {
                EXPECT_NE(code, QStringLiteral("11"));
            } else {
                EXPECT_EQ(code, QStringLiteral("11"));
            }
            EXPECT_TRUE(activities.contains(code)) << code.toStdString();
            EXPECT_TRUE(code[0].isDigit());
            // The bare group numbers 3, 8 and 9 are never used as codes, only their lettered
            // forms. From 2009.09, no code starting with 9 appears.
            EXPECT_FALSE(code == QStringLiteral("3") || code == QStringLiteral("8") || code == QStringLiteral("9"));
            if (period >= QLatin1String("2009.09")) {
                EXPECT_FALSE(code.startsWith(u'9')) << code.toStdString();
            }
            states.insert(v->n("ONKEP"));
        }
        ASSERT_EQ(states.size(), 1u); // one patient state per sheet
        const int state = *states.begin();
        EXPECT_TRUE(state >= 1 && state <= 3);
        if (special) {
            EXPECT_NE(state, 3); // a self-caring patient gets no special care
        }
    }
}

TEST_P(Sheets, EveryCodeRefersToMasterDataOrTheFundsFiles) {
    const Data& d = data();
    std::set<QString> patients, doctors, nurses, staff, bno, settlements;
    for (const Row& r : d.beteg) {
        // Patients must have valid, unique TAJ numbers, sex F or N, and a birth date.
        EXPECT_TRUE(kozos::tajjo(r.s("TAJ"))) << r.s("TAJ").toStdString();
        EXPECT_TRUE(patients.insert(r.s("TAJ")).second) << "duplicate patient";
        EXPECT_TRUE(r.s("NEME") == QStringLiteral("F") || r.s("NEME") == QStringLiteral("N"));
        EXPECT_FALSE(r.blank("SZULI"));
    }
    for (const Row& r : d.orvos)
        doctors.insert(r.s("ORVOSKOD"));
    for (const Row& r : d.apol)
        nurses.insert(r.s("APTAJ"));
    for (const Row& r : d.szolgsz)
        staff.insert(kozos::balratolt(QString::number(r.get("TAJ").toLongLong()), 9, QStringLiteral("0")));
    EXPECT_EQ(nurses, staff); // the nurses are the fund's staff
    for (const Row& r : d.bno)
        bno.insert(r.s("KOD10"));
    for (const Row& r : d.telepul)
        settlements.insert(r.s("KOZIGKOD"));
    for (const Row& r : d.beteg)
        EXPECT_TRUE(settlements.count(r.s("KOZIGKOD")));

    for (const Row& s : d.lap) {
        SCOPED_TRACE(key(s).toStdString());
        EXPECT_EQ(s.s("INTKOD"), demo::providerCode());
        EXPECT_TRUE(patients.count(s.s("TAJ")));
        EXPECT_TRUE(settlements.count(s.s("KOZIGKOD")));
        EXPECT_TRUE(doctors.count(s.s("ORVOSKOD")));
        const Row& e = *d.elrendByKey.at(key(s));
        if (!e.blank("JORVKOD")) {
            EXPECT_TRUE(doctors.count(e.s("JORVKOD")));
        }
        EXPECT_TRUE(s.s("TPOTL") == QStringLiteral("I") || s.s("TPOTL") == QStringLiteral("N"));
        // Only the care factor takes a Z code; the main and underlying diagnoses are required.
        const struct {
            const char* field;
            bool z;
            bool required;
        } diagnoses[] = {{"BNOKI", false, false},
                         {"BNOROV", false, true},
                         {"BNOFO", false, true},
                         {"BNOMELL", false, false},
                         {"BNOELL", true, false}};
        // An empty code is allowed only where the field is not required. A present code must be in
        // the BNO list and start with Z exactly when the field is BNOELL.
        for (const auto& g : diagnoses) {
            const QString code = s.s(g.field);
            if (code.isEmpty()) {
                EXPECT_FALSE(g.required) << g.field;
                continue;
            }
            EXPECT_TRUE(bno.count(code)) << g.field;
            EXPECT_EQ(code.startsWith(u'Z'), g.z) << g.field;
        }
        // The financing code of the contract in force on the first day of the period.
        const QDate first = QDate::fromString(s.s("IDOSZAK") + QStringLiteral(".01"), QStringLiteral("yyyy.MM.dd"));
        // Exactly one contract may cover the period's first day, an open-ended one counting as
        // still running, and its FINKOD must be the sheet's.
        int contracts = 0;
        for (const Row& c : d.szerz) {
            if (c.d("SZKEZD") <= first && (c.blank("SZVEG") || c.d("SZVEG") >= first)) {
                ++contracts;
                EXPECT_EQ(s.s("FINKOD"), c.s("FINKOD"));
            }
        }
        EXPECT_EQ(contracts, 1);
        // Each visit must be by a known nurse and carry the sheet's financing and provider codes.
        for (const Row* v : d.visitsByKey.at(key(s))) {
            EXPECT_TRUE(nurses.count(v->s("APTAJ")));
            EXPECT_EQ(v->s("FINKOD"), s.s("FINKOD"));
            EXPECT_EQ(v->s("INTKOD"), s.s("INTKOD"));
        }
    }
}

// Serial numbers run from 00001 in each year; a later partial invoice keeps its first one's number, and
// the pair is marked full exactly when it holds 14 visits.
TEST_P(Sheets, SerialNumbersAndPartialInvoicesHoldTogether) {
    const Data& d = data();
    std::map<QString, std::vector<int>> serials; // year -> serials of full and first partial invoices
    int partial = 0;
    for (const Row& s : d.lap) {
        SCOPED_TRACE(key(s).toStdString());
        const QString resz = s.s("RESZ");
        ASSERT_EQ(s.s("SORSZ").size(), 5);
        ASSERT_TRUE(resz.isEmpty() || resz == QStringLiteral("A") || resz == QStringLiteral("B"));
        // Whole sheets (blank part) and A parts take serial numbers. A B part reuses its A part's
        // number and is checked against it instead.
        if (resz != QStringLiteral("B")) {
            serials[s.s("IDOSZAK").left(4)].push_back(s.s("SORSZ").toInt());
            if (resz.isEmpty()) {
                EXPECT_TRUE(s.blank("TELE"));
            }
            continue;
        }
        ++partial;
        // The first partial invoice: same serial number, an earlier month of the same year.
        const Row* first = nullptr;
        // Looks in the same year for the A part with this serial number. If several matched, the
        // last one found would be kept.
        for (const Row& a : d.lap) {
            if (a.s("SORSZ") == s.s("SORSZ") && a.s("RESZ") == QStringLiteral("A") &&
                a.s("IDOSZAK").left(4) == s.s("IDOSZAK").left(4))
                first = &a;
        }
        ASSERT_NE(first, nullptr);
        EXPECT_LT(first->s("IDOSZAK"), s.s("IDOSZAK"));
        EXPECT_EQ(first->s("TAJ"), s.s("TAJ"));
        EXPECT_EQ(first->n("ELSZAM"), s.n("ELSZAM"));
        EXPECT_EQ(s.n("ELSZVIZ"), first->n("SZVIZ"));
        const Row& ea = *d.elrendByKey.at(key(*first));
        const Row& eb = *d.elrendByKey.at(key(s));
        EXPECT_EQ(ea.d("SZAKVET"), eb.d("SZAKVET"));
        EXPECT_EQ(ea.n("ELVIZDB"), eb.n("ELVIZDB"));
        // The pair is full at 14 visits: 9 on A and 5 on B put '*' on both, while 9 and 4 leave
        // both blank.
        const bool full = first->n("SZVIZ") + s.n("SZVIZ") == 14;
        EXPECT_EQ(s.s("TELE"), full ? QStringLiteral("*") : QString());
        EXPECT_EQ(first->s("TELE"), full ? QStringLiteral("*") : QString());
        // The A part is never in December, since its B part must come later in the same year.
        EXPECT_NE(first->s("IDOSZAK").mid(5), QStringLiteral("12"));
    }
    EXPECT_GT(partial, 0);
    // After sorting, each year's numbers must run 1, 2, 3 and so on, with no gap or repeat.
    for (auto& [year, numbers] : serials) {
        std::sort(numbers.begin(), numbers.end());
        for (size_t i = 0; i < numbers.size(); ++i)
            ASSERT_EQ(numbers[i], int(i) + 1) << year.toStdString();
    }
}

// The episode checks that query a patient's other sheets: the order number continues the latest earlier
// sheet unless that one was closed, care does not start inside another sheet's visits, and no day has two
// visits of one patient.
TEST_P(Sheets, EpisodesOfAPatientDoNotClash) {
    const Data& d = data();
    std::map<QString, std::vector<const Row*>> byPatient;
    for (const Row& s : d.lap)
        byPatient[s.s("TAJ")].push_back(&s);
    int continued = 0, closed = 0;
    for (const auto& [taj, sheets] : byPatient) {
        // All visit dates of one patient, across every sheet, must be distinct.
        std::set<QDate> days;
        for (const Row* s : sheets) {
            for (const Row* v : d.visitsByKey.at(key(*s)))
                EXPECT_TRUE(days.insert(v->d("APDATUM")).second) << taj.toStdString() << " twice on a day";
        }
        for (const Row* s : sheets) {
            SCOPED_TRACE(key(*s).toStdString());
            closed += !s->blank("LEZDAT");
            // B parts continue their A part and are left out of the order numbering checks.
            if (s->s("RESZ") == QStringLiteral("B"))
                continue;
            const QDate start = d.elrendByKey.at(key(*s))->d("SZAKVET");
            // The latest earlier sheet (by period, then start of care) whose care started before this one.
            const Row* previous = nullptr;
            QString previousOrder;
            for (const Row* o : sheets) {
                const QDate oStart = d.elrendByKey.at(key(*o))->d("SZAKVET");
                // Candidates are sheets of this period or earlier whose care started strictly
                // before this one. The latest is chosen by comparing period then ISO start date as
                // one string, for example 2016.022016-01-20.
                if (o->s("IDOSZAK") > s->s("IDOSZAK") || oStart >= start)
                    continue;
                const QString order = o->s("IDOSZAK") + oStart.toString(Qt::ISODate);
                // With >=, a later-seen equal candidate replaces the earlier one.
                if (!previous || order >= previousOrder) {
                    previous = o;
                    previousOrder = order;
                }
            }
            // With no earlier sheet, the order number is 1. After an open previous sheet, it rises
            // by one. After a closed one, it is left unchecked.
            if (!previous) {
                EXPECT_EQ(s->n("ELSZAM"), 1);
            } else if (previous->blank("LEZDAT")) {
                EXPECT_EQ(s->n("ELSZAM"), previous->n("ELSZAM") + 1);
            }
            continued += s->n("ELSZAM") > 1;
            // No other sheet from the month before the start of care on has visits around the start.
            const QString before = periodOf(start.addMonths(-1));
            for (const Row* o : sheets) {
                if (o->s("IDOSZAK") <= before || o->s("SORSZ") == s->s("SORSZ") || o->s("IDOSZAK") == s->s("IDOSZAK"))
                    continue;
                QDate from, to;
                for (const Row* v : d.visitsByKey.at(key(*o))) {
                    const QDate day = v->d("APDATUM");
                    // from and to grow to the earliest and latest visit day of the other sheet.
                    from = from.isValid() ? std::min(from, day) : day;
                    to = to.isValid() ? std::max(to, day) : day;
                }
                EXPECT_FALSE(from <= start && start <= to) << key(*o).toStdString();
            }
        }
    }
    // The data must contain both a continued order and a closed sheet, so both branches above are
    // exercised.
    EXPECT_GT(continued, 0);
    EXPECT_GT(closed, 0);
}

// Each nurse's visits of a month stay within the frame her weekly hours give in that period, and only
// staff under contract in the month visit.
TEST_P(Sheets, NursesStayWithinTheirMonthlyFrame) {
    const Data& d = data();
    std::map<std::pair<QString, QString>, int> visits; // (period, nurse)
    std::map<QString, std::set<int>> careTypes;        // nurse -> care types given
    for (const Row& v : d.lapb) {
        ++visits[{v.s("IDOSZAK"), v.s("APTAJ")}];
        careTypes[v.s("APTAJ")].insert(v.n("ELLTIP"));
    }
    for (const auto& [pn, count] : visits) {
        const auto& [period, nurse] = pn;
        const QDate first = QDate::fromString(period + QStringLiteral(".01"), QStringLiteral("yyyy.MM.dd"));
        const QDate last = first.addMonths(1).addDays(-1);
        // -1 means no staff row covers the nurse in this month; the assertion below fails on it.
        double frame = -1;
        for (const Row& s : d.szolgsz) {
            const QString taj = kozos::balratolt(QString::number(s.get("TAJ").toLongLong()), 9, QStringLiteral("0"));
            // A staff row counts if its employment overlaps the month at all; a blank VEG counts
            // as still employed.
            if (taj != nurse || s.d("KEZD") > last || (!s.blank("VEG") && s.d("VEG") < first))
                continue;
            const double a = s.n("SZAKAPO"), i = s.n("SZAKIRO");
            // Weekly hours over 40 scale a monthly visit allowance that changes by period. Up to
            // 2011.12, SZAKAPO hours give 110 and SZAKIRO hours 88; up to 2021.03 both give 132;
            // later, 176. For example, 20 hours in 2016 give 20/40·132 = 66. If several rows
            // match, the last one sets the frame.
            frame = period <= QLatin1String("2011.12")   ? a / 40 * 110 + i / 40 * 88
                    : period <= QLatin1String("2021.03") ? (a + i) / 40 * 132
                                                         : (a + i) / 40 * 176;
        }
        ASSERT_GE(frame, 0) << nurse.toStdString() << " is not on the staff in " << period.toStdString();
        // The month's visit count must not exceed the frame rounded down.
        EXPECT_LE(count, std::floor(frame)) << nurse.toStdString() << " in " << period.toStdString();
    }
    for (const auto& [nurse, types] : careTypes)
        EXPECT_EQ(types.size(), 1u) << nurse.toStdString(); // a nurse nurses, a therapist gives special care
}

// Every period but the open one was dispatched and closed; the oldest ones have the fund's results.
TEST_P(Sheets, DispatchedPeriodsCarryTheirMarksAndCloseRecords) {
    const Data& d = data();
    const QString open = latin(GetParam().until);
    std::map<QString, int> sent;
    for (const Row& s : d.lap) {
        SCOPED_TRACE(key(s).toStdString());
        const QString period = s.s("IDOSZAK");
        // Every period except the open end period must carry its own period in ELKULDVE on the
        // sheet, its order and its visits. In the open period, ELKULDVE is blank.
        const QString expected = period == open ? QString() : period;
        EXPECT_EQ(s.s("ELKULDVE"), expected);
        EXPECT_EQ(d.elrendByKey.at(key(s))->s("ELKULDVE"), expected);
        EXPECT_TRUE(s.blank("JELOLES"));
        EXPECT_TRUE(s.blank("MODTIPUS"));
        for (const Row* v : d.visitsByKey.at(key(s))) {
            EXPECT_EQ(v->s("ELKULDVE"), expected);
            EXPECT_TRUE(v->blank("JELOLES"));
            // A visit has ELIDO exactly when its sheet has ALLAPOT.
            EXPECT_EQ(v->blank("ELIDO"), s.blank("ALLAPOT"));
        }
        if (period == open) {
            EXPECT_TRUE(s.blank("ALLAPOT"));
        }
        if (!expected.isEmpty())
            ++sent[period];
    }
    std::map<QString, int> closed;
    for (const Row& z : d.zaras) {
        // Maps each close record's period to its LAPOKSZ. This map must equal the count of
        // dispatched sheets per period, so every dispatched period has exactly one matching close
        // record and no close record is extra.
        closed[z.s("IDOSZAK")] = z.n("LAPOKSZ");
        EXPECT_GT(periodOf(z.d("ZARAS")), z.s("IDOSZAK")); // dispatched after the month
        // When RUKKULD is set, it must follow the ZARAS date and come with a positive ALAPDIJ.
        if (!z.blank("RUKKULD")) {
            EXPECT_GT(z.d("RUKKULD"), z.d("ZARAS"));
            EXPECT_GT(z.get("ALAPDIJ").toDouble(), 0);
        }
    }
    EXPECT_EQ(closed, sent);
}

TEST_P(Sheets, IdentifierAndDoctorTypeFieldsFollowTheirPeriods) {
    for (const Row& s : data().lap) {
        SCOPED_TRACE(key(s).toStdString());
        const QString period = s.s("IDOSZAK");
        // From 2016.01 the three identifier fields hold fixed values; before that they are blank.
        // ORVTIP is 1 from 2024.05 on and blank earlier.
        if (period >= QLatin1String("2016.01")) {
            EXPECT_EQ(s.s("AZTIP"), QStringLiteral("1"));
            EXPECT_EQ(s.s("TERKAT"), QStringLiteral("01"));
            EXPECT_EQ(s.s("ALLAMP"), QStringLiteral("HUN"));
        } else {
            EXPECT_TRUE(s.blank("AZTIP") && s.blank("TERKAT") && s.blank("ALLAMP"));
        }
        EXPECT_EQ(s.s("ORVTIP"), period > QLatin1String("2024.04") ? QStringLiteral("1") : QString());
        EXPECT_TRUE(s.blank("APTAJ1") && s.blank("APTAJ2"));
    }
}

TEST_P(Sheets, OwnedTablesCarryTheirCatalogueTags) {
    // Each owned table except SYS must match its catalogue definition field by field in name and
    // width, and tag by tag in order. Tag names are compared uppercased, and expressions without
    // regard to case.
    for (const catalogue::TableDef* def : catalogue::ownedTables()) {
        if (def->name == QStringLiteral("SYS"))
            continue; // the login creates it with its first row
        SCOPED_TRACE(def->fileName.toStdString());
        auto t = dbf::Table::open(QDir(data().dir).filePath(def->fileName));
        ASSERT_EQ(t->schema().count(), int(def->fields.size()));
        for (size_t i = 0; i < def->fields.size(); ++i) {
            EXPECT_EQ(t->schema().at(int(i)).name, def->fields[i].name);
            EXPECT_EQ(t->schema().at(int(i)).width, def->fields[i].width);
        }
        const auto tags = t->tags();
        ASSERT_EQ(tags.size(), def->tags.size());
        for (size_t i = 0; i < tags.size(); ++i) {
            EXPECT_EQ(tags[i].name, def->tags[i].name.toUpper());
            EXPECT_EQ(tags[i].expression.toUpper(), def->tags[i].expression.toUpper());
        }
        EXPECT_EQ(t->level(), 4);
    }
}

// The same options give the same bytes; another seed other data.
TEST(Generation, IsDeterministicForASeed) {
    demo::Options o;
    o.seed = 5;
    o.years = 1;
    o.sheetsPerMonth = 20;
    o.until = QStringLiteral("2012.06");
    testsupport::TempDir a, b, c;
    demo::writeHome(a.path(), o);
    demo::writeHome(b.path(), o);
    o.seed = 6;
    demo::writeHome(c.path(), o);
    // Reads a DATA file whole. For .dbf files, bytes 1–3 are zeroed first, so runs on different
    // days still compare equal.
    auto bytes = [](const testsupport::TempDir& home, const QString& file) {
        QFile f(QDir(home.file(QStringLiteral("DATA"))).filePath(file));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        QByteArray all = f.readAll();
        if (file.endsWith(QLatin1String(".dbf")) && all.size() > 4)
            all.replace(1, 3, "\0\0\0", 3); // the date of the last update
        return all;
    };
    const QStringList files = QDir(a.file(QStringLiteral("DATA"))).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 7 + 8 * 2); // seven fund files, eight owned tables with their .mdx
    EXPECT_EQ(files, QDir(b.file(QStringLiteral("DATA"))).entryList(QDir::Files, QDir::Name));
    for (const QString& f : files)
        EXPECT_EQ(bytes(a, f), bytes(b, f)) << f.toStdString();
    // A different seed must change the generated visits and staff.
    EXPECT_NE(bytes(a, QStringLiteral("Lapb.dbf")), bytes(c, QStringLiteral("Lapb.dbf")));
    EXPECT_NE(bytes(a, QStringLiteral("Szolgsz.dbf")), bytes(c, QStringLiteral("Szolgsz.dbf")));
}

} // namespace
