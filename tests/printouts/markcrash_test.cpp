#include "common/messages.h"
#include "data/context.h"
#include "dbf/durable.h"
#include "dbf/journal.h"
#include "printfixture.h"
#include "reportwindows/lapnyomtatas.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using printtest::PrintTest;
using printtest::Sheet;
namespace faults = dbf::durable::faults;

// Marked sheets without days give no page: the command only warns and clears the marks.
void clearInDirectory(const QString& dataDir) {
    sql::Database db(dataDir);
    Context ctx;
    ctx.db = &db;
    ui::ScriptedMessenger messages;
    const ui::Installed<ui::Messenger> installed(messages);
    lapnyomtatas::nyomtatClick(ctx, nullptr);
}

int marks(const QString& dataDir) {
    sql::Database db(dataDir);
    sql::Query q(db, QStringLiteral("select count(*) from lap where jeloles='*'"));
    return q.next() ? q.value(0).toInt() : -1;
}

void copyFiles(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
}

// Clears the marks in a child of this test program that dies at its Nth write; returns its exit code.
int runChild(const QString& dataDir, long long n) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::setenv("VELMORA_MARKS_DIR", QFile::encodeName(dataDir).constData(), 1);
        ::setenv("VELMORA_FAULT_AT", std::to_string(n).c_str(), 1);
        ::setenv("VELMORA_FAULT_MODE", "crash", 1);
        const char* argv[] = {"/proc/self/exe", "--gtest_filter=MarkClearingChild.Run", nullptr};
        ::execv("/proc/self/exe", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// The child's side: only does something when started by the test below.
TEST(MarkClearingChild, Run) {
    const char* dir = std::getenv("VELMORA_MARKS_DIR");
    if (!dir)
        GTEST_SKIP() << "started only as a child of the mark clearing test";
    clearInDirectory(QString::fromLocal8Bit(dir));
}

class MarkClearing : public PrintTest {};

// A crash at any write of the clearing leaves every mark or none.
TEST_F(MarkClearing, CrashAtEveryWriteLeavesAllMarksOrNone) {
    for (const char* sorsz : {"00001", "00002", "00003", "00004"})
        add({QStringLiteral("2024.03"), QString::fromLatin1(sorsz), {}});
    add({QStringLiteral("2024.03"), QStringLiteral("00005"), {}, {{"JELOLES", QVariant()}}});
    ctx.db = nullptr;
    db.reset();
    const QString prepared = dir.file(QStringLiteral("prepared"));
    copyFiles(dataDir, prepared);

    const QString dry = dir.file(QStringLiteral("dry"));
    copyFiles(prepared, dry);
    faults::resetCount();
    clearInDirectory(dry);
    const long long writes = faults::writes();
    ASSERT_EQ(marks(dry), 0);
    ASSERT_GT(writes, 4);

    for (long long n = 1; n <= writes; ++n) {
        SCOPED_TRACE("crash at write " + std::to_string(n));
        const QString run = dir.file(QStringLiteral("run%1").arg(n));
        copyFiles(prepared, run);
        ASSERT_EQ(runChild(run, n), faults::kCrashExitCode);
        ASSERT_NO_THROW(dbf::recoverJournal(run));
        const int left = marks(run);
        EXPECT_TRUE(left == 4 || left == 0) << left;
    }
}
