#include "scenarios.h"

#include "dbf/durable.h"
#include "dbf/error.h"
#include "dbf/journal.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace crashtest;
namespace faults = dbf::durable::faults;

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
    o.writes = faults::writes();
    o.after = snapshot(dir.path(), s);
    return o;
}

// Runs the scenario in a child of this test program that dies at its Nth write; returns its exit code.
int runChild(const Scenario& s, const QString& dir, long long n) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::setenv("VELMORA_CRASH_SCENARIO", s.name, 1);
        ::setenv("VELMORA_CRASH_DIR", QFile::encodeName(dir).constData(), 1);
        ::setenv("VELMORA_FAULT_AT", std::to_string(n).c_str(), 1);
        ::setenv("VELMORA_FAULT_MODE", "crash", 1);
        const char* argv[] = {"/proc/self/exe", "--gtest_filter=CrashChild.Run", nullptr};
        ::execv("/proc/self/exe", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QString journalOf(const QString& dir) {
    return QDir(dir).filePath(QString::fromLatin1(dbf::journal::kFileName));
}

} // namespace

// The child's side: only does something when started by the tests below.
TEST(CrashChild, Run) {
    const char* name = std::getenv("VELMORA_CRASH_SCENARIO");
    if (!name)
        GTEST_SKIP() << "started only as a child of the crash tests";
    const Scenario& s = scenario(name);
    Tables tables = openAll(QString::fromLocal8Bit(std::getenv("VELMORA_CRASH_DIR")), s);
    auto p = pointers(tables);
    s.run(p);
}

class CrashAtEveryWrite : public ::testing::TestWithParam<std::string> {};

TEST_P(CrashAtEveryWrite, LeavesOldOrNewRowsAndTagsThatAgree) {
    const Scenario& s = scenario(GetParam());
    const Outcome o = dryRun(s);
    ASSERT_NE(o.before, o.after);
    ASSERT_GT(o.writes, 2);
    for (long long n = 1; n <= o.writes; ++n) {
        SCOPED_TRACE("crash at write " + std::to_string(n));
        testsupport::TempDir dir;
        s.setup(dir.path());
        ASSERT_EQ(runChild(s, dir.path(), n), faults::kCrashExitCode);
        ASSERT_NO_THROW(dbf::recoverJournal(dir.path()));
        EXPECT_FALSE(QFileInfo::exists(journalOf(dir.path())));
        const Snapshot got = snapshot(dir.path(), s);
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
            faults::resetCount();
            faults::arm(n, faults::Mode::Fail);
            bool failed = false;
            try {
                s.run(p);
            } catch (const dbf::Error&) {
                failed = true;
            }
            faults::disarm();
            expected = failed ? o.before : o.after;
            EXPECT_EQ(snapshot(tables), expected);
            EXPECT_FALSE(QFileInfo::exists(journalOf(dir.path())));
            const uint32_t recno = tables[0]->insertRecord({QStringLiteral("UJ")});
            expected[0].emplace_back(tables[0]->record(recno).data(), tables[0]->header().recordLength);
        }
        EXPECT_EQ(snapshot(dir.path(), s), expected);
        EXPECT_EQ(tagProblems(dir.path(), s), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CrashAtEveryWrite, ::testing::Values("transaction", "pack", "append", "appendAll"),
                         [](const auto& info) { return info.param; });

// A recovery cut short by a failure leaves the journal, and the next recovery finishes the job.
TEST(Recovery, InterruptedRecoveryIsRecoveredAgain) {
    const Scenario& s = scenario("transaction");
    const Outcome o = dryRun(s);
    testsupport::TempDir dir;
    s.setup(dir.path());
    // Die just before the commit's journal removal: every change is in the files and in the journal.
    ASSERT_EQ(runChild(s, dir.path(), o.writes - 2), faults::kCrashExitCode);
    ASSERT_TRUE(QFileInfo::exists(journalOf(dir.path())));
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
    EXPECT_EQ(snapshot(dir.path(), s), o.before);
}
