/*
 * Builds a fresh data directory and database for each sheet-logic test, and supplies helpers that
 * write or read rows directly. SetUp writes the fund files, a staff list and a diagnosis table
 * into a numbered directory. It then opens the SQL database there, ensures the owned tables, opens
 * the contract context, registers the two nurses in APOL and fixes the period at 2024.03. store
 * puts an already recorded sheet straight into LAP, ELREND and LAPB without going through any save
 * logic. validSheet only builds an in-memory Lap for the current ctx.mIdoszak, so usePeriod must
 * have run first. TearDown fails the test if a prepared answer was left unused, then releases the
 * clock guard, the database and the messenger installation.
 */
#include "fixture.h"

#include "data/contract.h"
#include "data/ensure.h"
#include "dbf/table.h"
#include "support/fundfiles.h"

#include <QDir>

namespace sheettest {

using dbf::fields::C;
using dbf::fields::D;
using dbf::fields::N;

// Places each value at its field's index, found by name through require. A field that is not named
// stays a null QVariant. When a name is given twice, the later value wins.
void insert(dbf::Table& table, const Fields& fields) {
    // The row is sized to the full schema, so fields that are not named are written as nulls.
    std::vector<QVariant> row(size_t(table.schema().count()));
    for (const auto& [name, value] : fields)
        row[size_t(table.schema().require(QString::fromLatin1(name)))] = value;
    table.insertRecord(row);
}

// Each installation guard is dropped before its replacement is built, so two never exist at once.
// Messages are cleared after installing and again at the end, so a test sees only its own texts.
void SheetTest::SetUp() {
    installed.reset();
    installed = std::make_unique<ui::Installed<ui::Messenger>>(messages);
    messages.clear();
    // A table of cases starts each case afresh in a directory of its own.
    dataDir = dir.file(QStringLiteral("DATA%1").arg(++m_runs));
    testsupport::writeFundFiles(dataDir);
    const auto path = [&](const char* f) { return QDir(dataDir).filePath(QString::fromLatin1(f)); };
    {
        // The tables live only inside this block and are destroyed at its closing brace, before
        // the database is opened on the same directory.
        auto staff =
            dbf::Table::create(path("Szolgsz.dbf"), {C("INTKOD", 4), N("SSORSZAM", 5), D("KEZD"), D("VEG"), N("TAJ", 9),
                                                     C("NEV", 30), N("SZAKAPO", 2), N("SZAKIRO", 2)});
        // Both staff rows share INTKOD 9876. The first has no end date; the second ended on
        // 2015.05.31.
        staff->appendRow(
            {QStringLiteral("9876"), 1, QDate(2010, 1, 1), QVariant(), kNurse.toLongLong(), s("Nagy Ilona"), 30, 10});
        staff->appendRow({QStringLiteral("9876"), 2, QDate(2010, 1, 1), QDate(2015, 5, 31), kOtherNurse.toLongLong(),
                          s("Kovács Éva"), 40, 0});
        // These are the diagnosis codes that validSheet uses as its main and underlying diagnoses.
        auto bno = dbf::Table::create(path("Bnotorzs.dbf"), {C("KOD10", 5), C("NEV", 60)});
        bno->appendRow({QStringLiteral("I6340"), s("Agyi infarctus")});
        bno->appendRow({QStringLiteral("E1190"), s("Diabetes mellitus")});
        bno->appendRow({QStringLiteral("Z7490"), s("Gondozásra szoruló személy")});
    }
    db = std::make_unique<sql::Database>(dataDir);
    // In SetUp, a fatal assertion skips the test body, so a test never runs against a half-built
    // database.
    ASSERT_TRUE(ensure::Crtzaras(*db));
    ASSERT_TRUE(ensure::ownedTables(*db));
    // Szerz_nyit receives ctx, so ctx.db is set before that call.
    ctx.db = db.get();
    ASSERT_TRUE(contract::Szerz_nyit(*db, ctx));
    insert(table("APOL"), {{"APTAJ", kNurse}, {"ANEV", s("Nagy Ilona")}});
    insert(table("APOL"), {{"APTAJ", kOtherNurse}, {"ANEV", s("Kovács Éva")}});
    // This sets the period to 2024.03, and "today" becomes 2024.04.20.
    usePeriod(QStringLiteral("2024.03"));
    // Setup may itself produce messages; clearing them keeps every test's texts() comparison
    // limited to its own actions.
    messages.clear();
}

void SheetTest::TearDown() {
    // Each prepared answer must be consumed. A test that queues "yes" for a save that stops before
    // asking will fail here.
    EXPECT_EQ(messages.pendingAnswers(), 0u) << "prepared answers left unused";
    today.reset();
    // The context pointer is cleared before the database it points to is destroyed.
    ctx.db = nullptr;
    db.reset();
    installed.reset();
}

// Expects a period of the form "YYYY.MM". For example, "2024.03" gives a first day of 2024.03.01,
// and adding one month and 19 days makes "today" 2024.04.20.
void SheetTest::usePeriod(const QString& period) {
    ctx.mIdoszak = period;
    // Today: the 20th of the month after the period, when sheets of the period are still entered.
    const QDate first(period.left(4).toInt(), period.mid(5, 2).toInt(), 1);
    today.reset(); // the old guard restores the date it replaced, so it goes before the new one is made
    today = std::make_unique<appclock::FixedToday>(first.addMonths(1).addDays(19));
}

// Writes a sheet as it would already stand in the tables. An empty resz is stored as null. SZVIZ
// is the number of days, and an empty szakvet falls back to the period's first day, such as
// "2024.03.01". ELREND and SZAKVET both receive that date, and the ordered visit count is always
// 14.
void SheetTest::store(const Stored& sheet) {
    const QString szakvet = sheet.szakvet.isEmpty() ? sheet.period + QStringLiteral(".01") : sheet.szakvet;
    const QVariant resz = sheet.resz.isEmpty() ? QVariant() : QVariant(sheet.resz);
    insert(table("LAP"), {{"IDOSZAK", sheet.period},
                          {"INTKOD", QStringLiteral("9876")},
                          {"SORSZ", sheet.sorsz},
                          {"RESZ", resz},
                          {"TAJ", sheet.taj},
                          {"ELSZAM", sheet.elszam},
                          {"LEZDAT", sheet.lezdat.isEmpty() ? QVariant() : QVariant(sheet.lezdat)},
                          {"SZVIZ", int(sheet.days.size())},
                          {"ELKULDVE", sheet.elkuldve.isEmpty() ? QVariant() : QVariant(sheet.elkuldve)},
                          {"MODTIPUS", sheet.modtipus.isEmpty() ? QVariant() : QVariant(sheet.modtipus)}});
    insert(table("ELREND"), {{"IDOSZAK", sheet.period},
                             {"SORSZ", sheet.sorsz},
                             {"RESZ", resz},
                             {"ELREND", szakvet},
                             {"SZAKVET", szakvet},
                             {"ELVIZDB", 14}});
    // The visit rows are collected and inserted in one call, and the call is skipped when there
    // are no days.
    std::vector<std::vector<QVariant>> rows;
    dbf::Table& lapb = table("LAPB");
    for (const int d : sheet.days) {
        std::vector<QVariant> row(size_t(lapb.schema().count()));
        const auto set = [&](const char* f, const QVariant& v) {
            // Looks up fields by name exactly as insert does, but fills a row that is kept for the
            // batch.
            row[size_t(lapb.schema().require(QString::fromLatin1(f)))] = v;
        };
        set("IDOSZAK", sheet.period);
        set("SORSZ", sheet.sorsz);
        set("RESZ", resz);
        set("APDATUM", sheet.period + u'.' + QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0')));
        set("TEVKOD", QStringLiteral("1"));
        set("ELLTIP", 2);
        set("ONKEP", 1);
        set("APTAJ", sheet.aptaj);
        set("VIZITDB", 1);
        set("ELIDO", sheet.elido.isEmpty() ? QVariant() : QVariant(sheet.elido));
        rows.push_back(row);
    }
    if (!rows.empty())
        lapb.insertRecords(rows);
}

// Fills every field the checks require, dated from ctx.mIdoszak. Ordering falls on the period's
// 1st and start of care on its 2nd, for example 2024.03.02. A repeated day only sets the same
// entry again.
lapadat::Lap SheetTest::validSheet(const QString& sorsz, const QString& resz, std::initializer_list<int> days) {
    const QString p = ctx.mIdoszak;
    lapadat::Lap lap = lapadat::ujLap(p, sorsz, resz);
    lap.m_aztip = QStringLiteral("1");
    lap.m_taj = kPatient;
    lap.m_nev = s("Kiss Ágnes");
    lap.bnem = 1;
    lap.m_kozigkod = QStringLiteral("1234567");
    lap.m_cim1 = s("Vác");
    lap.m_cim2 = s("Fő utca 2.");
    lap.m_szido = QStringLiteral("1940.05.06");
    lap.m_terkat = QStringLiteral("01");
    lap.m_allp = QStringLiteral("hun");
    lap.m_alapb = QStringLiteral("E1190");
    lap.m_fodiag = QStringLiteral("I6340");
    lap.m_eorv = QStringLiteral("12345");
    lap.orv1 = s("Dr. Fehér Béla");
    lap.m_elrend = p + QStringLiteral(".01");
    lap.m_szakvet = p + QStringLiteral(".02");
    lap.m_elviz = QStringLiteral("14");
    lap.m_gyak = QStringLiteral("heti 3");
    lap.m_elszam = QStringLiteral("1");
    lap.Etev = QStringLiteral("1 2 3a");
    lap.CB2 = 0;
    for (const int d : days) {
        lap.nap(d).ellt = QStringLiteral("2");
        lap.nap(d).tevk = QStringLiteral("1");
        lap.nap(d).aptaj = kNurse;
    }
    return lap;
}

// Parameters bind positionally: values[0] goes to ?1, values[1] to ?2, and so on. Every column is
// converted to text, so a null column comes back as an empty string. A query with no hits returns
// an empty vector.
std::vector<std::vector<QString>> SheetTest::select(const QString& statement, const std::vector<QVariant>& values) {
    sql::Query q(*db, statement);
    for (size_t i = 0; i < values.size(); ++i)
        q.bind(int(i) + 1, values[i]);
    std::vector<std::vector<QString>> out;
    while (q.next()) {
        std::vector<QString> row;
        for (int c = 0; c < q.columnCount(); ++c)
            row.push_back(q.value(c).toString());
        out.push_back(row);
    }
    return out;
}

} // namespace sheettest
