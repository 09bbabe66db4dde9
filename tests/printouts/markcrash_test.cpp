/*
 * Checks that clearing print marks leaves all of them or none when the process dies part way. The
 * test prepares a data directory of marked sheets without day rows and counts the writes of one
 * clean run of lapnyomtatas::nyomtatClick. Then, for each write number, it reruns the clearing in
 * a child process that crashes at that write, recovers the directory and counts the marks left.
 * The child is the MarkClearingChild.Run test, which does nothing unless testsupport::crashJob()
 * hands it a job.
 */
#include "common/messages.h"
#include "data/context.h"
#include "dbf/durable.h"
#include "dbf/journal.h"
#include "printfixture.h"
#include "reportwindows/lapnyomtatas.h"
#include "support/crashchild.h"

namespace {

using printtest::PrintTest;
using printtest::Sheet;
namespace faults = dbf::durable::faults;

// Marked sheets without days give no page: the command only warns and clears the marks.
void clearInDirectory(const QString& dataDir) {
    // Opens its own database on the directory, so the dry run and the child need no fixture.
    sql::Database db(dataDir);
    Context ctx;
    ctx.db = &db;
    ui::ScriptedMessenger messages;
    // The scripted messenger answers the warning, so no dialog waits for a user.
    const ui::Installed<ui::Messenger> installed(messages);
    lapnyomtatas::nyomtatClick(ctx, nullptr);
}

int marks(const QString& dataDir) {
    sql::Database db(dataDir);
    sql::Query q(db, QStringLiteral("select count(*) from lap where jeloles='*'"));
    // -1 when the query gives no row, which no mark count can equal.
    return q.next() ? q.value(0).toInt() : -1;
}

// The gtest name the child process is started with.
constexpr const char* kChild = "MarkClearingChild.Run";

} // namespace

// The child's side: only does something when started by the test below.
TEST(MarkClearingChild, Run) {
    const auto job = testsupport::crashJob();
    // In an ordinary run there is no job, and the test is skipped.
    if (!job)
        GTEST_SKIP() << "started only as a child of the mark clearing test";
    clearInDirectory(job->dir);
}

class MarkClearing : public PrintTest {};

// A crash at any write of the clearing leaves every mark or none.
TEST_F(MarkClearing, CrashAtEveryWriteLeavesAllMarksOrNone) {
    for (const char* sorsz : {"00001", "00002", "00003", "00004"})
        add({QStringLiteral("2024.03"), QString::fromLatin1(sorsz), {}});
    // The fifth sheet is unmarked, so four marks are expected before clearing.
    add({QStringLiteral("2024.03"), QStringLiteral("00005"), {}, {{"JELOLES", QVariant()}}});
    ctx.db = nullptr;
    // The fixture's database is released before its files are copied.
    db.reset();
    const QString prepared = dir.file(QStringLiteral("prepared"));
    testsupport::copyDir(dataDir, prepared);

    const QString dry = dir.file(QStringLiteral("dry"));
    testsupport::copyDir(prepared, dry);
    // Resets the counter, so `writes` counts only this clearing.
    faults::resetCount();
    clearInDirectory(dry);
    const long long writes = faults::writes();
    ASSERT_EQ(marks(dry), 0);
    // More than four writes makes the loop crash the clearing at several points.
    ASSERT_GT(writes, 4);

    for (long long n = 1; n <= writes; ++n) {
        SCOPED_TRACE("crash at write " + std::to_string(n));
        const QString run = dir.file(QStringLiteral("run%1").arg(n));
        testsupport::copyDir(prepared, run);
        // Copies the prepared state, crashes the child at write n, then recovers the copy.
        ASSERT_TRUE(testsupport::crashAndRecover(kChild, {run, {}}, n));
        const int left = marks(run);
        // A count from 1 to 3 would mean the clearing was left half done.
        EXPECT_TRUE(left == 4 || left == 0) << left;
    }
}
