/*
 * Tests restoreset::replace and restoreset::recover on a scratch data directory. A Scene builds
 * old tables plus new source copies, and each test compares every file below the data directory,
 * byte for byte, with the expected old or new set. One test runs a plain replace with a progress
 * callback. The other two arm the durable-write fault at write n for n = 1, 2, ... until a run
 * completes. The fault either makes replace throw in process or kills a forked child, and
 * afterwards the tables must be wholly old or wholly new.
 */
#include "backup/restoreset.h"

#include "dbf/durable.h"
#include "dbf/error.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace faults = dbf::durable::faults;

using Files = std::map<QString, QByteArray>;

// Every file below `dir` (staging included) with its bytes.
Files filesBelow(const QString& dir) {
    // Keys are paths relative to dir joined with '/', so files left in any subdirectory appear as
    // extra entries and break equality with oldSide or newSide.
    Files out;
    QDir base(dir);
    // Hidden is included so that dot-files count too.
    for (const QString& name : base.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString path = base.filePath(name);
        if (QFileInfo(path).isDir()) {
            for (const auto& [sub, bytes] : filesBelow(path))
                out[name + u'/' + sub] = bytes;
        } else {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            out[name] = f.readAll();
        }
    }
    return out;
}

// Truncate makes the file hold exactly these bytes even if it already existed; a failed ASSERT
// only returns from this helper, and the caller carries on.
void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Old tables (one spelt in capitals, one with its index file, one missing) and their new versions.
struct Scene {
    // The TempDir is declared first because members are initialised in declaration order, and data
    // and source are built from it.
    testsupport::TempDir dir;
    QString data = dir.file(QStringLiteral("DATA"));
    QString source = dir.file(QStringLiteral("src"));
    std::vector<restoreset::Item> items;
    // oldSide is what the data directory holds before the restore and newSide what it must hold
    // after: Lap.mdx is gone, Zaras.dbf is added, and sys.dbf, which no item names, stays as it
    // was.
    Files oldSide, newSide;

    Scene() {
        QDir().mkpath(data);
        QDir().mkpath(source);
        oldSide = {{QStringLiteral("Lap.dbf"), "regi lap"},
                   {QStringLiteral("Lap.mdx"), "regi index"},
                   {QStringLiteral("BETEG.DBF"), "regi beteg"},
                   {QStringLiteral("sys.dbf"), "jelszo"}};
        newSide = {{QStringLiteral("Lap.dbf"), "uj lap, hosszabb"},
                   {QStringLiteral("BETEG.DBF"), "uj beteg"},
                   {QStringLiteral("Zaras.dbf"), "uj zaras"},
                   {QStringLiteral("sys.dbf"), "jelszo"}};
        for (const auto& [name, bytes] : oldSide)
            put(QDir(data).filePath(name), bytes);
        put(QDir(source).filePath(QStringLiteral("Lap.dbf")), newSide[QStringLiteral("Lap.dbf")]);
        // The source spells the table Beteg.dbf while the item's target name is BETEG.DBF, so the
        // expected result keeps the data directory's spelling.
        put(QDir(source).filePath(QStringLiteral("Beteg.dbf")), newSide[QStringLiteral("BETEG.DBF")]);
        put(QDir(source).filePath(QStringLiteral("Zaras.dbf")), newSide[QStringLiteral("Zaras.dbf")]);
        // Each item pairs a source path with the file name it gets in the data directory.
        items = {{QDir(source).filePath(QStringLiteral("Lap.dbf")), QStringLiteral("Lap.dbf")},
                 {QDir(source).filePath(QStringLiteral("Beteg.dbf")), QStringLiteral("BETEG.DBF")},
                 {QDir(source).filePath(QStringLiteral("Zaras.dbf")), QStringLiteral("Zaras.dbf")}};
    }
};

TEST(RestoreSet, ReplacesAllTablesAndLeavesNothingBehind) {
    Scene s;
    int steps = 0;
    // The callback must report done as 1, 2, 3 in order, with total 3 each time, one call per
    // item.
    restoreset::replace(s.data, s.items, [&](int done, int total) {
        EXPECT_EQ(done, ++steps);
        EXPECT_EQ(total, 3);
    });
    // Equality with newSide also shows that Lap.mdx was removed and that no staging files remain.
    EXPECT_EQ(filesBelow(s.data), s.newSide);
    // recover reports false right after a completed replace.
    EXPECT_FALSE(restoreset::recover(s.data));
}

// A failure at any single write: replace() throws and every old table is back, or it succeeded.
TEST(RestoreSet, FailureAtAnyWriteLeavesTheOldTables) {
    bool finished = false;
    // n is the write at which the fault fires; the loop ends at the first n where replace no
    // longer throws, because all its writes happened before the fault, and the ASSERT caps the
    // search below 200.
    for (long long n = 1; !finished; ++n) {
        ASSERT_LT(n, 200);
        SCOPED_TRACE(testing::Message() << "write " << n);
        Scene s;
        // Reset after the Scene is built, so n counts only the writes made by replace.
        faults::resetCount();
        faults::arm(n, faults::Mode::Fail);
        bool threw = false;
        try {
            restoreset::replace(s.data, s.items);
        } catch (const dbf::Error&) {
            threw = true;
        }
        // Disarmed before anything else runs, so no later write in this iteration or the next can
        // hit the fault.
        faults::disarm();
        finished = !threw;
        EXPECT_EQ(filesBelow(s.data), threw ? s.oldSide : s.newSide);
    }
}

// The process killed at each write in turn: after the next start's recovery the tables are all the old
// ones or all the new ones, each whole, and nothing of the restore is left.
TEST(RestoreSet, KilledAtAnyWriteEndsAllOldOrAllNew) {
    bool finished = false;
    int sawOld = 0, sawNew = 0;
    for (long long n = 1; !finished; ++n) {
        ASSERT_LT(n, 200);
        SCOPED_TRACE(testing::Message() << "write " << n);
        Scene s;
        // Crash mode ends the process, so replace runs in a forked child and the parent inspects
        // what the child left on disk.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            faults::resetCount();
            faults::arm(n, faults::Mode::Crash);
            try {
                restoreset::replace(s.data, s.items);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must end through _exit: 0 means replace finished and kCrashExitCode means the
        // fault fired; anything else, including 1 from an exception, fails the test.
        ASSERT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        ASSERT_TRUE(code == 0 || code == faults::kCrashExitCode) << code;
        finished = code == 0;

        // Had a rollback begun at this point, the next start completes the rollback instead.
        const QString journal = QDir(s.data).filePath(QStringLiteral("VISSZA.TMP/journal"));
        // A journal that starts with forward means the forward pass was under way; rewriting that
        // word to back on a copy makes recovery take the rollback path there, which must give
        // oldSide, while the real directory still tests the forward path.
        if (QFile::exists(journal)) {
            testsupport::TempDir other;
            const QString copy = other.file(QStringLiteral("DATA"));
            // The copy, staging directory included, goes into a separate TempDir so the rollback
            // experiment cannot touch s.data.
            for (const auto& [name, bytes] : filesBelow(s.data)) {
                QDir().mkpath(QFileInfo(QDir(copy).filePath(name)).absolutePath());
                put(QDir(copy).filePath(name), bytes);
            }
            const QString copied = QDir(copy).filePath(QStringLiteral("VISSZA.TMP/journal"));
            QFile f(copied);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QByteArray text = f.readAll();
            f.close();
            ASSERT_TRUE(text.startsWith("forward\n"));
            // Replacing the 7 bytes of forward with the 4 bytes of back makes the first line read
            // back.
            text.replace(0, 7, "back");
            put(copied, text);
            restoreset::recover(copy);
            EXPECT_EQ(filesBelow(copy), s.oldSide) << "rolled back";
        }

        // The real directory is recovered whether or not a journal was found, and the result must
        // equal one whole side.
        restoreset::recover(s.data);
        const Files left = filesBelow(s.data);
        EXPECT_TRUE(left == s.oldSide || left == s.newSide);
        sawOld += left == s.oldSide;
        sawNew += left == s.newSide;
    }
    // Both outcomes must occur: at least one crash point ends old, and more than one run ends new,
    // the final clean run being one of them.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 1);
}

} // namespace
