// Deleting and converting a sheet are all or nothing: the process killed at any write leaves the old
// sheet or the new state, whole, once the journal is rolled back.

#include "opsfixture.h"

#include "dbf/durable.h"
#include "dbf/journal.h"
#include "dbf/table.h"
#include "sheetregister/atalakitas.h"
#include "sheetregister/torles.h"
#include "support/crashchild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

using namespace opstest;
namespace faults = dbf::durable::faults;

const char* const kTables[] = {"Lap.dbf", "Elrend.dbf", "Lapb.dbf"};

using Snapshot = testsupport::TableRows;

Snapshot snapshot(const QString& dir) {
    return testsupport::liveRows(dir, {std::begin(kTables), std::end(kTables)});
}

constexpr const char* kChild = "SheetOpsCrashChild.Run";

using testsupport::copyDir;

// The two commands' writes on sheet 00009B's episode: deleting the last partial invoice (the rest of the
// episode becomes full again) or converting the full invoice 00007.
void run(sql::Database& database, const std::string& what) {
    if (what == "delete")
        torles::torol(database, key("2024.03", "00009", "C"));
    else
        atalakitas::atir(database, key("2024.03", "00007"), QStringLiteral("A"));
}

void change(const QString& dir, const std::string& what) {
    sql::Database database(dir);
    run(database, what);
}

class SheetOpsCrash : public OpsTest {
protected:
    void SetUp() override {
        OpsTest::SetUp();
        store(sheettest::sheet("2024.03", "00007", "", {3, 4}));
        store(sheettest::sheet("2024.02", "00009", "A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        store(sheettest::sheet("2024.03", "00009", "B", {1, 2, 3, 4}));
        store(sheettest::sheet("2024.03", "00009", "C", {5, 6}));
        store(sheettest::sheet("2024.03", "00008", "", {1}));
        db.reset();
        ctx.db = nullptr;
        before = snapshot(dataDir);
    }

    void killedAtEveryWrite(const std::string& what) {
        const QString dry = dir.file(QStringLiteral("dry-") + QString::fromStdString(what));
        copyDir(dataDir, dry);
        faults::resetCount();
        change(dry, what);
        const long long writes = faults::writes();
        const Snapshot after = snapshot(dry);
        for (size_t t = 0; t < before.size(); ++t)
            EXPECT_NE(before[t], after[t]) << kTables[t] << " unchanged by " << what;
        ASSERT_GT(writes, 3);
        for (long long n = 1; n <= writes; ++n) {
            SCOPED_TRACE(what + " killed at write " + std::to_string(n));
            const QString work = dir.file(QStringLiteral("%1-%2").arg(QString::fromStdString(what)).arg(n));
            copyDir(dataDir, work);
            ASSERT_TRUE(testsupport::crashAndRecover(kChild, {work, what}, n));
            const Snapshot got = snapshot(work);
            EXPECT_TRUE(got == before || got == after);
        }
    }

    // A write that fails inside the process rolls everything back, and the same tables, still open,
    // then take the change whole.
    void failedAtEveryWrite(const std::string& what) {
        const QString dry = dir.file(QStringLiteral("dry-") + QString::fromStdString(what));
        copyDir(dataDir, dry);
        faults::resetCount();
        change(dry, what);
        const long long writes = faults::writes();
        const Snapshot after = snapshot(dry);
        for (long long n = 1; n <= writes; ++n) {
            SCOPED_TRACE(what + " failed at write " + std::to_string(n));
            const QString work = dir.file(QStringLiteral("fail-%1-%2").arg(QString::fromStdString(what)).arg(n));
            copyDir(dataDir, work);
            {
                sql::Database database(work);
                faults::resetCount();
                faults::arm(n, faults::Mode::Fail);
                bool failed = false;
                try {
                    run(database, what);
                } catch (const std::exception&) {
                    failed = true;
                }
                faults::disarm();
                if (failed) {
                    EXPECT_FALSE(QFileInfo::exists(QDir(work).filePath(QString::fromLatin1(dbf::journal::kFileName))));
                    run(database, what);
                }
            }
            EXPECT_EQ(snapshot(work), after);
        }
    }

    Snapshot before;
};

TEST_F(SheetOpsCrash, DeleteKilledAtEveryWrite) {
    killedAtEveryWrite("delete");
}

TEST_F(SheetOpsCrash, ConversionKilledAtEveryWrite) {
    killedAtEveryWrite("convert");
}

TEST_F(SheetOpsCrash, DeleteFailedAtEveryWrite) {
    failedAtEveryWrite("delete");
}

TEST_F(SheetOpsCrash, ConversionFailedAtEveryWrite) {
    failedAtEveryWrite("convert");
}

} // namespace

// The child's side: only does something when started by the tests above.
TEST(SheetOpsCrashChild, Run) {
    const auto job = testsupport::crashJob();
    if (!job)
        GTEST_SKIP() << "started only as a child of the crash test";
    change(job->dir, job->what);
}
