/*
 * Crash tests for the dbf layer, driven by named scenarios. dryRun performs a scenario once to
 * learn its rows before and after and how many durable writes it makes. For each write n, one test
 * has a child process, this test binary running CrashChild.Run, killed at write n, and then checks
 * what is left on disk. A second test makes write n fail inside the process and expects a
 * rollback, or the finished work, with tables that still accept writes. A last test fails the
 * journal recovery itself, again and again, until a recovery finishes.
 */
#include "scenarios.h"

#include "dbf/durable.h"
#include "dbf/error.h"
#include "dbf/journal.h"
#include "support/crashchild.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace crashtest;
namespace faults = dbf::durable::faults;

// Scenario::run takes raw pointers, so the returned vector must not outlive tables, which keeps
// ownership.
std::vector<dbf::Table*> pointers(const Tables& tables) {
    std::vector<dbf::Table*> out;
    for (const auto& t : tables)
        out.push_back(t.get());
    return out;
}

struct Outcome {
    Snapshot before;
    Snapshot after;
    long long writes = 0; // from the first open to the last close
};

// The count restarts after setup and the first snapshot, so writes covers only the scenario, from
// opening its tables to closing them.
Outcome dryRun(const Scenario& s) {
    testsupport::TempDir dir;
    s.setup(dir.path());
    Outcome o;
    o.before = snapshot(dir.path(), s);
    faults::resetCount();
    {
        Tables tables = openAll(dir.path(), s);
        auto p = pointers(tables);
        s.run(p);
    }
    // This is read after the block has destroyed the tables, so writes made while closing are
    // counted too.
    o.writes = faults::writes();
    o.after = snapshot(dir.path(), s);
    return o;
}

// This is the gtest name of the test below, which the crash helpers start in a child process.
constexpr const char* kChild = "CrashChild.Run";

QString journalOf(const QString& dir) {
    return QDir(dir).filePath(QString::fromLatin1(dbf::journal::kFileName));
}

} // namespace

// The child's side: only does something when started by the tests below.
TEST(CrashChild, Run) {
    // crashJob gives a job only when this process was started as a crash child; the job names the
    // directory and the scenario.
    const auto job = testsupport::crashJob();
    if (!job)
        GTEST_SKIP() << "started only as a child of the crash tests";
    const Scenario& s = scenario(job->what);
    Tables tables = openAll(job->dir, s);
    auto p = pointers(tables);
    s.run(p);
}

class CrashAtEveryWrite : public ::testing::TestWithParam<std::string> {};

TEST_P(CrashAtEveryWrite, LeavesOldOrNewRowsAndTagsThatAgree) {
    const Scenario& s = scenario(GetParam());
    const Outcome o = dryRun(s);
    // A scenario that changed nothing would pass the before-or-after check trivially.
    ASSERT_NE(o.before, o.after);
    ASSERT_GT(o.writes, 2);
    // Every write from the first to the last gets its own fresh directory and its own crash.
    for (long long n = 1; n <= o.writes; ++n) {
        SCOPED_TRACE("crash at write " + std::to_string(n));
        testsupport::TempDir dir;
        s.setup(dir.path());
        ASSERT_TRUE(testsupport::crashAndRecover(kChild, {dir.path(), s.name}, n));
        // A journal left behind after the crash and recovery fails the test.
        EXPECT_FALSE(QFileInfo::exists(journalOf(dir.path())));
        // This check comes before snapshot, because snapshot opens the tables and an open would
        // mend a stale index.
        EXPECT_EQ(indexFileProblems(dir.path(), s), "");
        const Snapshot got = snapshot(dir.path(), s);
        // The rows must be all-or-nothing: exactly the old rows or exactly the new ones, never a
        // mix.
        EXPECT_TRUE(got == o.before || got == o.after);
        EXPECT_EQ(tagProblems(dir.path(), s), "");
    }
}

// A failed write in the process: the exception leaves the rows as they were, and the tables take
// further writes.
TEST_P(CrashAtEveryWrite, FailedWriteRollsBackAndTablesStayUsable) {
    const Scenario& s = scenario(GetParam());
    const Outcome o = dryRun(s);
    for (long long n = 1; n <= o.writes; ++n) {
        SCOPED_TRACE("failure at write " + std::to_string(n));
        testsupport::TempDir dir;
        s.setup(dir.path());
        Snapshot expected;
        {
            Tables tables = openAll(dir.path(), s);
            auto p = pointers(tables);
            // Here counting restarts after the tables are open, and arm makes the nth counted
            // write fail.
            faults::resetCount();
            faults::arm(n, faults::Mode::Fail);
            bool failed = false;
            try {
                s.run(p);
            } catch (const dbf::Error&) {
                failed = true;
            }
            faults::disarm();
            // A run that threw must have rolled back every row; a run that did not throw must have
            // finished.
            expected = failed ? o.before : o.after;
            EXPECT_EQ(snapshot(tables), expected);
            EXPECT_FALSE(QFileInfo::exists(journalOf(dir.path())));
            // This insert shows the tables still take writes after a failure, and its bytes are
            // added to table 0's expected rows.
            const uint32_t recno = tables[0]->insertRecord({QStringLiteral("UJ")});
            expected[0].emplace_back(tables[0]->record(recno).data(), tables[0]->header().recordLength);
        }
        // The tables closed at the end of the block above, so these checks read what closing left
        // on disk.
        EXPECT_EQ(indexFileProblems(dir.path(), s), "");
        EXPECT_EQ(snapshot(dir.path(), s), expected);
        EXPECT_EQ(tagProblems(dir.path(), s), "");
    }
}

// The name generator uses each scenario's name, for example
// CrashAtEveryWrite/LeavesOldOrNewRowsAndTagsThatAgree/pack.
INSTANTIATE_TEST_SUITE_P(Scenarios, CrashAtEveryWrite,
                         ::testing::Values("transaction", "pack", "packTail", "deleteAndPack", "append", "appendAll",
                                           "post"),
                         [](const auto& info) { return info.param; });

// A recovery cut short by a failure leaves the journal, and the next recovery finishes the job.
TEST(Recovery, InterruptedRecoveryIsRecoveredAgain) {
    const Scenario& s = scenario("transaction");
    const Outcome o = dryRun(s);
    // Die at the last write that still leaves the journal: every change is in the files and in the journal.
    std::unique_ptr<testsupport::TempDir> kept;
    // The search runs from the last write down until a crash leaves a journal; directories without
    // a journal are dropped with their unique_ptr.
    for (long long n = o.writes; n >= 1 && !kept; --n) {
        auto dir = std::make_unique<testsupport::TempDir>();
        s.setup(dir->path());
        // The child has to die at write n with the crash exit code rather than run to its end.
        ASSERT_EQ(testsupport::runCrashChild(kChild, {dir->path(), s.name}, n), faults::kCrashExitCode);
        if (QFileInfo::exists(journalOf(dir->path())))
            kept = std::move(dir);
    }
    ASSERT_TRUE(kept);
    const testsupport::TempDir& dir = *kept;
    // Recovery is failed at write 1, then 2, and so on, until a run gets through; each failed
    // attempt must leave the journal in place for the next one.
    for (long long n = 1;; ++n) {
        faults::resetCount();
        faults::arm(n, faults::Mode::Fail);
        bool failed = false;
        try {
            dbf::recoverJournal(dir.path());
        } catch (const dbf::Error&) {
            failed = true;
        }
        faults::disarm();
        if (!failed)
            break;
        ASSERT_TRUE(QFileInfo::exists(journalOf(dir.path())));
    }
    EXPECT_FALSE(QFileInfo::exists(journalOf(dir.path())));
    // Recovery from the kept journal is expected to give back the rows as they were before the
    // work.
    EXPECT_EQ(snapshot(dir.path(), s), o.before);
}
