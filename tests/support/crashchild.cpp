/*
 * Runs crash tests by forking and re-executing this test program, filtered to one test. The data
 * directory and job word pass to the child through environment variables, along with the
 * fault-injection settings. runCrashChild waits for the child's exit code, and crashAndRecover
 * requires the engine's crash code before running journal recovery on the directory. In the child,
 * crashJob reads the same variables back. copyDir and liveRows copy the data and collect each
 * table's non-deleted rows as raw bytes for comparison.
 */
#include "support/crashchild.h"

#include "dbf/durable.h"
#include "dbf/error.h"
#include "dbf/journal.h"
#include "dbf/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {
// These environment names are shared by the parent, which sets them for the child, and by
// crashJob, which reads them there, so both sides must agree.
constexpr const char* kDirVar = "VELMORA_CRASH_CHILD_DIR";
constexpr const char* kWhatVar = "VELMORA_CRASH_CHILD_JOB";
} // namespace

int runCrashChild(const char* childTest, const CrashJob& job, long long n) {
    // Everything the child needs is prepared before the fork: only async-signal-safe calls follow it.
    const QByteArray dir = QFile::encodeName(job.dir);
    const std::string filter = std::string("--gtest_filter=") + childTest;
    const std::string at = std::to_string(n);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child's stdout and stderr are pointed at /dev/null so its test output is discarded.
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::setenv(kDirVar, dir.constData(), 1);
        ::setenv(kWhatVar, job.what.c_str(), 1);
        ::setenv("VELMORA_FAULT_AT", at.c_str(), 1);
        ::setenv("VELMORA_FAULT_MODE", "crash", 1);
        // The same program is started again through /proc/self/exe, running only the filtered
        // test; _exit(127) is reached only when execv returns.
        const char* argv[] = {"/proc/self/exe", filter.c_str(), nullptr};
        ::execv("/proc/self/exe", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    if (pid < 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that did not exit normally, for example one ended by a signal, reports -1, as does a
    // failed fork.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

::testing::AssertionResult crashAndRecover(const char* childTest, const CrashJob& job, long long n) {
    const int code = runCrashChild(childTest, job, n);
    // Any other code, including 0 from a child that finished before reaching write n, fails before
    // recovery is tried.
    if (code != dbf::durable::faults::kCrashExitCode)
        return ::testing::AssertionFailure()
               << childTest << " ended with " << code << " instead of dying at write " << n;
    try {
        dbf::recoverJournal(job.dir);
    } catch (const dbf::Error& e) {
        return ::testing::AssertionFailure() << "recovery failed: " << e.what();
    }
    return ::testing::AssertionSuccess();
}

std::optional<CrashJob> crashJob() {
    const char* dir = std::getenv(kDirVar);
    if (!dir)
        return std::nullopt;
    const char* what = std::getenv(kWhatVar);
    // A missing job variable becomes an empty word.
    return CrashJob{QFile::decodeName(dir), what ? what : ""};
}

void copyDir(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files))
        EXPECT_TRUE(QFile::copy(f.filePath(), QDir(to).filePath(f.fileName()))) << f.filePath().toStdString();
}

TableRows liveRows(const QString& dir, const std::vector<const char*>& files, bool sorted) {
    TableRows out;
    for (const char* name : files) {
        auto t = dbf::Table::open(QDir(dir).filePath(QString::fromLatin1(name)));
        std::vector<std::string> rows;
        // Records are numbered from 1; deleted ones are skipped, and each kept one is copied as
        // recordLength bytes starting at rec.data().
        for (uint32_t r = 1; r <= t->recordCount(); ++r) {
            const dbf::RecordView rec = t->record(r);
            if (!rec.deleted())
                rows.emplace_back(rec.data(), size_t(t->header().recordLength));
        }
        if (sorted)
            std::sort(rows.begin(), rows.end());
        out.push_back(std::move(rows));
    }
    return out;
}

} // namespace testsupport
