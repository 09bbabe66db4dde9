// The marking of the sent sheets is one transaction: a process killed at any of its writes leaves, after
// the journal's recovery, every sheet table and the close records as they were before or after.

#include "fixture.h"

#include "dbf/durable.h"
#include "dbf/journal.h"
#include "dbf/table.h"
#include "exchange/kuldfolyamat.h"
#include "exchange/kuldjeloles.h"
#include "support/crashchild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

using namespace dispatchtest;
namespace faults = dbf::durable::faults;

// Snapshots are compared table by table by index in this order, and failure messages name
// kTables[t].
const char* const kTables[] = {"Lap.dbf", "Elrend.dbf", "Lapb.dbf", "Zaras.dbf"};
const QDate kToday(2024, 6, 20);

using Snapshot = testsupport::TableRows;

// The rows in record order: the marking rewrites rows in place.
Snapshot snapshot(const QString& dir) {
    return testsupport::liveRows(dir, {std::begin(kTables), std::end(kTables)}, false);
}

constexpr const char* kChild = "DispatchMarkChild.Run";

using testsupport::copyDir;

class MarkingFaults : public DispatchTest {
protected:
    // Sets up a marked 2024.03 sheet, a marked 2024.05 part A sheet, an unmarked 2024.05 sheet, an
    // extra LAPB row and a ZARAS row. It then runs the marking once on a copy, to record the
    // number of durable writes and the state after the marking.
    void SetUp() override {
        DispatchTest::SetUp();
        usePeriod(QStringLiteral("2024.05"));
        add({"2024.03", "00007", "", {10, 11}});
        add({"2024.05", "00012", "A", {2, 4}});
        add({"2024.05", "00013", "", {1}, {{"JELOLES", QVariant()}}});
        sheettest::insert(table("LAPB"), {{"IDOSZAK", QStringLiteral("2024.05")},
                                          {"SORSZ", QStringLiteral("00012")},
                                          {"RESZ", QStringLiteral("A")},
                                          {"APDATUM", QStringLiteral("2024.05.09")}});
        sheettest::insert(
            table("ZARAS"),
            {{"IDOSZAK", QStringLiteral("2024.04")}, {"LAPOKSZ", 4}, {"ZARAS", QStringLiteral("2024.05.05")}});
        // The database is closed and ctx.db cleared so the files on disk are complete before they
        // are snapshotted and copied.
        db.reset();
        ctx.db = nullptr;
        before = snapshot(dataDir);
        const QString dry = dir.file(QStringLiteral("dry"));
        copyDir(dataDir, dry);
        // The counter is reset just before the dry run, so writes holds exactly the writes of one
        // marking; the tests then fault each write from 1 to writes.
        faults::resetCount();
        {
            sql::Database copy(dry);
            kuldjeloles::jelol(copy, QStringLiteral("2024.05"), 2, kToday);
        }
        writes = faults::writes();
        after = snapshot(dry);
    }

    Snapshot before, after;
    long long writes = 0;
};

TEST_F(MarkingFaults, KilledAtEveryWriteLeavesOldOrNewState) {
    // Requiring more than four writes and a change in every table makes sure the fault loop covers
    // each table.
    ASSERT_GT(writes, 4);
    for (size_t t = 0; t < before.size(); ++t)
        EXPECT_NE(before[t], after[t]) << kTables[t];
    for (long long n = 1; n <= writes; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        const QString work = dir.file(QStringLiteral("crash%1").arg(n));
        copyDir(dataDir, work);
        // Runs the child test on work with a kill at write n, then recovery; afterwards no journal
        // may remain and the tables must equal one of the two snapshots.
        ASSERT_TRUE(testsupport::crashAndRecover(kChild, {work, {}}, n));
        EXPECT_FALSE(QFileInfo::exists(QDir(work).filePath(QString::fromLatin1(dbf::journal::kFileName))));
        const Snapshot got = snapshot(work);
        EXPECT_TRUE(got == before || got == after);
    }
}

TEST_F(MarkingFaults, FailedWriteRollsBack) {
    for (long long n = 1; n <= writes; ++n) {
        SCOPED_TRACE("failure at write " + std::to_string(n));
        const QString work = dir.file(QStringLiteral("fail%1").arg(n));
        copyDir(dataDir, work);
        bool failed = false;
        {
            sql::Database database(work);
            faults::resetCount();
            // A failed write n must surface as an exception that rolls everything back to before;
            // if none is thrown, the marking must have completed.
            faults::arm(n, faults::Mode::Fail);
            try {
                kuldjeloles::jelol(database, QStringLiteral("2024.05"), 2, kToday);
            } catch (const std::exception&) {
                failed = true;
            }
            // Faults are disarmed before the database is closed at the end of the scope.
            faults::disarm();
        }
        EXPECT_FALSE(QFileInfo::exists(QDir(work).filePath(QString::fromLatin1(dbf::journal::kFileName))));
        EXPECT_EQ(snapshot(work), failed ? before : after);
    }
}

// Answers every question with Igen (the e-report, so that no directory is asked for) and keeps what was
// shown.
class AlwaysYes final : public ui::Messenger {
public:
    void show(ui::Kind kind, const QString& text) override { shown.push_back({kind, text}); }
    bool confirm(const QString& text) override {
        shown.push_back({ui::Kind::Confirmation, text});
        return true;
    }
    std::vector<ui::Message> shown;
};

// Reads the open database rather than the files: undeleted records as raw bytes, in record order.
Snapshot snapshot(sql::Database& db) {
    Snapshot out;
    for (const char* name : kTables) {
        const dbf::Table& t = db.table(QString::fromLatin1(name));
        std::vector<std::string> rows;
        for (uint32_t r = 1; r <= t.recordCount(); ++r) {
            const dbf::RecordView rec = t.record(r);
            if (!rec.deleted())
                rows.emplace_back(rec.data(), size_t(t.header().recordLength));
        }
        out.push_back(rows);
    }
    return out;
}

// A write that fails anywhere in the dispatch (a template, a file's records, the marking) is reported
// with an error and leaves every sheet marked and unsent; a dispatch that reports success has marked
// them all.
TEST_F(DispatchTest, FailureAtAnyWriteIsReportedAndMarksNothing) {
    // prepare runs again after each TearDown/SetUp pair, because SetUp leaves only the default
    // patient.
    const auto prepare = [this] {
        usePeriod(QStringLiteral("2024.05"));
        add({"2024.03", "00007", "", {10, 11}});
        add({"2024.05", "00012", "A", {2, 4}});
    };
    prepare();
    const Snapshot before = snapshot(*db);
    long long writes = 0;
    Snapshot after;
    {
        AlwaysYes yes;
        ui::Installed<ui::Messenger> answering(yes);
        faults::resetCount();
        // The fault-free run counts the writes; AlwaysYes confirms the e-report, so no directory
        // answer is needed.
        ASSERT_TRUE(kuldes::kuld(ctx, host));
        writes = faults::writes();
        after = snapshot(*db);
    }
    ASSERT_GT(writes, 6);
    const QStringList failures = {s("Hiba az állomány elkészítésében!"), s("Hiba az állomány készítésében!"),
                                  s("Hiba a lefutásban!")};
    int failed = 0;
    for (long long n = 1; n <= writes; ++n) {
        SCOPED_TRACE("failure at write " + std::to_string(n));
        // Restarting the fixture gives each fault a fresh directory, and TearDown checks each time
        // that no chooser answer was left.
        TearDown();
        SetUp();
        prepare();
        AlwaysYes yes;
        ui::Installed<ui::Messenger> answering(yes);
        faults::resetCount();
        faults::arm(n, faults::Mode::Fail);
        const bool sent = kuldes::kuld(ctx, host);
        faults::disarm();
        bool errorShown = false;
        for (const ui::Message& m : yes.shown)
            errorShown |= m.kind == ui::Kind::Error && failures.contains(m.text);
        // An error from the list must be shown exactly when kuld reports failure.
        EXPECT_EQ(errorShown, !sent);
        EXPECT_EQ(snapshot(*db), sent ? after : before);
        failed += !sent;
    }
    // Every injected failure must be reported, so no write goes unchecked.
    EXPECT_EQ(failed, writes);
}

} // namespace

// The child's side: only does something when started by the test above.
TEST(DispatchMarkChild, Run) {
    // crashJob is empty unless this test was started by crashAndRecover, so a normal test run
    // skips it.
    const auto job = testsupport::crashJob();
    if (!job)
        GTEST_SKIP() << "started only as a child of the crash test";
    sql::Database database(job->dir);
    kuldjeloles::jelol(database, QStringLiteral("2024.05"), 2, kToday);
}
