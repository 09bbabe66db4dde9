// The save is all or nothing: a failure at any write in the process, or the process killed at any write,
// leaves every table with the old sheet or the new one, whole.

#include "fixture.h"

#include "dbf/durable.h"
#include "dbf/journal.h"
#include "dbf/table.h"
#include "sheetlogic/lapment.h"
#include "support/crashchild.h"
#include "support/printing.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

using sheettest::s;
namespace faults = dbf::durable::faults;

const char* const kTables[] = {"Lap.dbf", "Elrend.dbf", "Lapb.dbf", "Beteg.dbf", "Orvos.dbf"};

// The live rows of the five tables, each table's rows sorted.
using Snapshot = testsupport::TableRows;

Snapshot snapshot(const QString& dir) {
    return testsupport::liveRows(dir, {std::begin(kTables), std::end(kTables)});
}

constexpr const char* kChild = "SaveCrashChild.Run";

using testsupport::copyDir;

// The modification saved: sheet 00004A of 2024.03 goes from five visits to four, so that with partial
// invoice B (ten visits) the episode is full; the patient is renamed and a new proposing doctor added.
lapadat::Lap modified(const QString& period) {
    lapadat::Lap lap = lapadat::ujLap(period, QStringLiteral("00004"), QStringLiteral("A"));
    lap.mod = lapadat::Mod::Modosit;
    lap.m_taj = sheettest::kPatient;
    lap.m_nev = s("Kiss Ágnes Anna");
    lap.bnem = 1;
    lap.m_kozigkod = QStringLiteral("1234567");
    lap.m_cim2 = s("Fő utca 2.");
    lap.m_szido = QStringLiteral("1940.05.06");
    lap.m_alapb = lap.m_fodiag = QStringLiteral("I6340");
    lap.m_eorv = QStringLiteral("12345");
    lap.orv1 = s("Dr. Fehér Béla");
    lap.m_jorv = QStringLiteral("54321");
    lap.orv2 = s("Dr. Kék Ida");
    lap.m_elrend = QStringLiteral("2024.03.01");
    lap.m_szakvet = QStringLiteral("2024.03.02");
    lap.m_elviz = QStringLiteral("14");
    lap.m_gyak = QStringLiteral("heti 2");
    lap.m_elszam = QStringLiteral("1");
    lap.Etev = QStringLiteral("1 2");
    lap.CB2 = 1;
    for (const int d : {5, 9, 12, 13}) {
        lap.nap(d).ellt = QStringLiteral("2");
        lap.nap(d).tevk = QStringLiteral("1");
        lap.nap(d).aptaj = sheettest::kNurse;
    }
    lap.vizitdb = 4;
    return lap;
}

class SaveFaults : public sheettest::SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        sheettest::Stored a = sheettest::sheet("2024.03", "00004", "A", {3, 5, 7, 9, 11});
        a.elido = QStringLiteral("2024.04");
        store(a);
        store(sheettest::sheet("2024.02", "00004", "B", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        sheettest::insert(table("BETEG"), {{"TAJ", sheettest::kPatient}, {"NEV", s("Kiss Ágnes")}});
        finkod = ctx.v_finkod;
        db.reset();
        ctx.db = nullptr;
        before = snapshot(dataDir);
        // The dry run on a copy: the state after the save and the number of writes it takes.
        const QString dry = dir.file(QStringLiteral("dry"));
        copyDir(dataDir, dry);
        faults::resetCount();
        {
            sql::Database copy(dry);
            Context c = context(copy);
            lapment::ir(c, modified(c.mIdoszak), lapment::Kuldes::Uj);
        }
        writes = faults::writes();
        after = snapshot(dry);
    }

    Context context(sql::Database& database) const {
        Context c;
        c.db = &database;
        c.mIdoszak = QStringLiteral("2024.03");
        c.v_finkod = finkod;
        return c;
    }

    QString finkod;
    Snapshot before, after;
    long long writes = 0;
};

TEST_F(SaveFaults, DryRunChangesEveryTable) {
    ASSERT_GT(writes, 5);
    for (size_t t = 0; t < before.size(); ++t)
        EXPECT_NE(before[t], after[t]) << kTables[t];
}

TEST_F(SaveFaults, FailureAtEveryWriteRollsBack) {
    for (long long n = 1; n <= writes; ++n) {
        SCOPED_TRACE("failure at write " + std::to_string(n));
        const QString work = dir.file(QStringLiteral("fail%1").arg(n));
        copyDir(dataDir, work);
        bool failed = false;
        {
            sql::Database database(work);
            Context c = context(database);
            faults::resetCount();
            faults::arm(n, faults::Mode::Fail);
            try {
                lapment::ir(c, modified(c.mIdoszak), lapment::Kuldes::Uj);
            } catch (const std::exception&) {
                failed = true;
            }
            faults::disarm();
        }
        EXPECT_FALSE(QFileInfo::exists(QDir(work).filePath(QString::fromLatin1(dbf::journal::kFileName))));
        EXPECT_EQ(snapshot(work), failed ? before : after);
    }
}

TEST_F(SaveFaults, FailedSaveReportsAndWritesNothing) {
    db = std::make_unique<sql::Database>(dataDir);
    ctx.db = db.get();
    lapadat::Lap lap = modified(ctx.mIdoszak);
    messages.answer(true);
    faults::resetCount();
    faults::arm(3, faults::Mode::Fail);
    const lapment::Eredmeny result = lapment::ment(ctx, lap);
    faults::disarm();
    EXPECT_EQ(result, lapment::Eredmeny::Hiba);
    EXPECT_EQ(texts().last(), s("Hiba a lefutásban!"));
    db.reset();
    EXPECT_EQ(snapshot(dataDir), before);
}

TEST_F(SaveFaults, KilledAtEveryWriteLeavesOldOrNewSheet) {
    for (long long n = 1; n <= writes; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        const QString work = dir.file(QStringLiteral("crash%1").arg(n));
        copyDir(dataDir, work);
        ASSERT_TRUE(testsupport::crashAndRecover(kChild, {work, finkod.toStdString()}, n));
        const Snapshot got = snapshot(work);
        EXPECT_TRUE(got == before || got == after);
    }
}

} // namespace

// The child's side: only does something when started by the test above.
TEST(SaveCrashChild, Run) {
    const auto job = testsupport::crashJob();
    if (!job)
        GTEST_SKIP() << "started only as a child of the crash test";
    sql::Database database(job->dir);
    Context c;
    c.db = &database;
    c.mIdoszak = QStringLiteral("2024.03");
    c.v_finkod = QString::fromStdString(job->what);
    lapment::ir(c, modified(c.mIdoszak), lapment::Kuldes::Uj);
}
