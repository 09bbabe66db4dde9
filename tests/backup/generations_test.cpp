/*
 * Tests the automatic generations: snapshots of the backup tables written at the end of a run, one
 * folder per moment, into a folder derived from the data directory. The tests cover when a
 * generation is written, how old ones are pruned, how damage is detected, kills at every write,
 * restoring one through Visszatlts and the restore-source dialog, and the external-backup
 * reminder. Table contents are compared through backupSet, whose maps ignore the header update
 * date. The Generations fixture creates the widget application before each test and disarms the
 * write faults after it.
 */
#include "fixture.h"

#include "app/widgettest.h"
#include "backup/backup.h"
#include "backup/generations.h"
#include "backup/reminder.h"
#include "backup/tablefiles.h"
#include "backup/viszval.h"
#include "common/clock.h"
#include "common/kozos.h"
#include "dbf/durable.h"
#include "dbf/error.h"
#include "dbf/table.h"
#include "support/crashchild.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace {

using backuptest::Home;
using backuptest::tableBytes;
using ui::Kind;
using ui::Message;
namespace faults = dbf::durable::faults;

// The 15 tables of a directory (SYS and the index files are no part of a generation).
std::map<QString, QByteArray> backupSet(const QString& dir) {
    auto all = tableBytes(dir);
    std::map<QString, QByteArray> out;
    for (const QString& name : backup::tableFiles())
        out[name.toLower()] = all[name.toLower()];
    return out;
}

std::map<QString, QByteArray> unpacked(const generations::Generation& g) {
    testsupport::TempDir into;
    // Unpacks into a fresh temporary directory and reads back only the backup tables from there.
    generations::unpack(g, into.path());
    return backupSet(into.path());
}

QDateTime at(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

QStringList names(const std::vector<generations::Generation>& all) {
    QStringList out;
    // Keeps only the folder's own name, e.g. "2016-03-20_1010".
    for (const auto& g : all)
        out << QFileInfo(g.path).fileName();
    return out;
}

class Generations : public testing::Test {
protected:
    void SetUp() override { widgettest::application(); }
    // Disarmed after every test so a fault armed by one test cannot break the writes of the next.
    void TearDown() override { faults::disarm(); }
};

// A generation when a table changed, none when nothing did (a table touched but not changed included),
// none when switched off; each holds the tables of its moment, the sheets counted, privately stored.
TEST_F(Generations, WrittenAfterAChangeOnly) {
    Home h;
    const QString root = generations::folder(h.data());
    // A count of zero switches generations off: Off is returned and not even the folder is
    // created.
    EXPECT_EQ(generations::atExit(h.data(), 0, at("2016-03-20T10:00:00")), generations::Outcome::Off);
    EXPECT_FALSE(QFileInfo::exists(root));

    const auto first = backupSet(h.data());
    EXPECT_EQ(generations::atExit(h.data(), 10, at("2016-03-20T10:00:00")), generations::Outcome::Written);
    // Five minutes later with nothing changed, Unchanged and no new folder.
    EXPECT_EQ(generations::atExit(h.data(), 10, at("2016-03-20T10:05:00")), generations::Outcome::Unchanged);
    // The same bytes written again change the file's time, not the data.
    const QString lap = backup::findNoCase(h.data(), QStringLiteral("Lap.dbf"));
    // Rewriting identical bytes moves the file time, so the check below shows that only content
    // counts.
    backuptest::writeFile(lap, backuptest::readFile(lap));
    EXPECT_EQ(generations::atExit(h.data(), 10, at("2016-03-20T10:06:00")), generations::Outcome::Unchanged);

    h.changeData();
    const auto second = backupSet(h.data());
    ASSERT_NE(first, second);
    EXPECT_EQ(generations::atExit(h.data(), 10, at("2016-03-20T10:10:00")), generations::Outcome::Written);

    const auto all = generations::list(root);
    ASSERT_EQ(all.size(), 2u);
    // list returns newest first, each folder named from the moment passed in as yyyy-MM-dd_hhmm.
    EXPECT_EQ(names(all), (QStringList{QStringLiteral("2016-03-20_1010"), QStringLiteral("2016-03-20_1000")}));
    EXPECT_EQ(unpacked(all[0]), second);
    EXPECT_EQ(unpacked(all[1]), first);
    EXPECT_EQ(all[0].sheets, int(h.db->table(QStringLiteral("LAP")).liveCount()));
    EXPECT_GT(all[0].sheets, 200);
    // The packed size must be under a third of the two sheet tables' raw sizes.
    EXPECT_LT(all[0].packed * 3, qint64(QFileInfo(lap).size() +
                                        QFileInfo(backup::findNoCase(h.data(), QStringLiteral("Lapb.dbf"))).size()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QDir(all[0].path).filePath(QStringLiteral("Lap.dbf.gz"))).constData(), &st), 0);
    // No group or other permission bits may be set on a packed table.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "health data stay private to the account";

    // Two in the same minute get names of their own.
    h.changeData();
    EXPECT_EQ(generations::atExit(h.data(), 10, at("2016-03-20T10:10:30")), generations::Outcome::Written);
    // A second generation at 10:10:30 falls in the minute of 10:10 and gets the suffix _2.
    EXPECT_EQ(names(generations::list(root)).first(), QStringLiteral("2016-03-20_1010_2"));
}

// The newest `keep`, and within a year the newest of each month; the rest go.
TEST(GenerationPruning, KeepsTheLastOnesAndOnePerMonthForAYear) {
    const char* times[] = {"2026-12-13T17:00:00", "2026-12-13T10:00:00", "2026-12-12T09:00:00", "2026-12-01T09:00:00",
                           "2026-11-30T09:00:00", "2026-11-15T09:00:00", "2026-06-10T09:00:00", "2026-06-01T09:00:00",
                           "2025-12-20T09:00:00", "2025-12-10T09:00:00", "2025-11-30T09:00:00"};
    std::vector<generations::Generation> all;
    // The path field is set to the time string, so the expired paths can be compared with the
    // times directly.
    for (const char* t : times)
        all.push_back({QString::fromLatin1(t), at(t), 0, 0, {}});
    const QDate today(2026, 12, 13);
    struct Case {
        int keep;
        std::vector<const char*> expired;
    };
    // Worked for keep 3 and today 2026-12-13: the three newest stay; December's newest is already
    // among them, so 12-01 goes; November keeps 11-30 and drops 11-15; June keeps 06-10 and drops
    // 06-01; 2025-12-20 is within the year and stays; 2025-12-10 loses to it; 2025-11-30 is older
    // than a year. With keep 10, only that last one falls outside both rules.
    const std::vector<Case> cases = {
        {3,
         {"2026-12-01T09:00:00", "2026-11-15T09:00:00", "2026-06-01T09:00:00", "2025-12-10T09:00:00",
          "2025-11-30T09:00:00"}},
        {1,
         {"2026-12-13T10:00:00", "2026-12-12T09:00:00", "2026-12-01T09:00:00", "2026-11-15T09:00:00",
          "2026-06-01T09:00:00", "2025-12-10T09:00:00", "2025-11-30T09:00:00"}},
        {10, {"2025-11-30T09:00:00"}},
        {20, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        std::vector<QString> expected;
        for (const char* t : c.expired)
            expected.push_back(QString::fromLatin1(t));
        // Expired paths come back in the order of the input, newest first.
        EXPECT_EQ(generations::expired(all, today, c.keep), expected);
    }
}

// On the disk: the expired folders go, and so do folders a run cut short; other folders stay.
TEST_F(Generations, PruneRemovesExpiredAndLeftovers) {
    Home h;
    const QString root = generations::folder(h.data());
    // With today 2025-03-01 and keep 1, 2024-02-05 stays as the newest; 2024-01-05 and 2016-03-20
    // are over a year old and not kept.
    for (const char* t : {"2024-01-05T09:00:00", "2024-02-05T09:00:00", "2016-03-20T09:00:00"})
        generations::write(h.data(), root, at(t));
    // A .uj folder and a .torolt- folder are what an interrupted write or removal leaves; sajat
    // matches neither pattern and must survive.
    for (const char* leftover : {"2016-03-21_0900.uj", ".torolt-2016-03-19_0900", "sajat"})
        QDir().mkpath(QDir(root).filePath(QString::fromLatin1(leftover)));
    generations::prune(root, QDate(2025, 3, 1), 1);
    EXPECT_EQ(names(generations::list(root)), QStringList{QStringLiteral("2024-02-05_0900")});
    // Hidden is included so that a dot-prefixed leftover would show up here if it stayed.
    EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("2024-02-05_0900"), QStringLiteral("sajat")}));
}

// A generation damaged on the disk is not listed when its list of contents is gone, and does not unpack
// when a packed table is spoilt.
TEST_F(Generations, DamagedGenerations) {
    Home h;
    const QString root = generations::folder(h.data());
    const auto g = generations::write(h.data(), root, at("2016-03-20T10:00:00"));
    const QString gz = QDir(g.path).filePath(QStringLiteral("Beteg.dbf.gz"));
    QByteArray bytes = backuptest::readFile(gz);
    // XOR with 0x55 flips bits of the middle byte, so the packed table no longer unpacks.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
    backuptest::writeFile(gz, bytes);
    testsupport::TempDir into;
    EXPECT_THROW(generations::unpack(g, into.path()), dbf::Error);
    // Without tartalom.txt the folder is not listed at all.
    QFile::remove(QDir(g.path).filePath(QStringLiteral("tartalom.txt")));
    EXPECT_TRUE(generations::list(root).empty());
}

// The child's side of the crash test below.
TEST(GenerationCrashChild, Run) {
    const auto job = testsupport::crashJob();
    // Run as a normal test, this does nothing; it works only when the crash test starts it with a
    // job named "generation".
    if (!job || job->what != "generation")
        GTEST_SKIP() << "started only as a child of the crash test";
    // The parent kills this process at the chosen write, so no result is checked here.
    generations::atExit(job->dir, 1, at("2016-03-20T10:00:00"));
}

// Copies files and subfolders recursively; a failed copy stops this helper through ASSERT_TRUE.
void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (f.isDir())
            copyTree(f.filePath(), QDir(to).filePath(f.fileName()));
        else
            ASSERT_TRUE(QFile::copy(f.filePath(), QDir(to).filePath(f.fileName())));
    }
}

// Killed at every write of a generation and of the pruning after it: the Data directory's tables are
// untouched, every generation listed is whole, the new one is there whole or not at all, and the next
// end of a run writes its generation and clears what the killed one left.
TEST_F(Generations, KilledAtEveryWriteLeavesNoHalfGeneration) {
    Home h;
    const QString root = generations::folder(h.data());
    for (const char* t : {"2014-01-05T09:00:00", "2014-02-05T09:00:00"})
        generations::write(h.data(), root, at(t));
    h.changeData();
    // The database is released before DATA is copied into the template, and every kill below
    // starts from a fresh copy of that template.
    h.db.reset();
    testsupport::TempDir templ;
    copyTree(h.data(), templ.file(QStringLiteral("DATA")));
    const auto tables = backupSet(h.data());
    const std::set<QString> before = {QStringLiteral("2014-01-05_0900"), QStringLiteral("2014-02-05_0900")};

    long long writes = 0;
    {
        testsupport::TempDir dry;
        copyTree(templ.file(QStringLiteral("DATA")), dry.file(QStringLiteral("DATA")));
        faults::resetCount();
        // A dry run counts every durable write of one atExit, including the pruning of the two
        // 2014 generations that keep 1 causes.
        generations::atExit(dry.file(QStringLiteral("DATA")), 1, at("2016-03-20T10:00:00"));
        writes = faults::writes();
        EXPECT_EQ(names(generations::list(generations::folder(dry.file(QStringLiteral("DATA"))))),
                  QStringList{QStringLiteral("2016-03-20_1000")});
    }
    ASSERT_GT(writes, 16);
    int sawNew = 0;
    for (long long n = 1; n <= writes; ++n) {
        SCOPED_TRACE(testing::Message() << "killed at write " << n);
        testsupport::TempDir dir;
        const QString data = dir.file(QStringLiteral("DATA"));
        copyTree(templ.file(QStringLiteral("DATA")), data);
        // The child must end with the crash code, which shows it was killed at write n and did not
        // finish normally.
        ASSERT_EQ(testsupport::runCrashChild("GenerationCrashChild.Run", {data, "generation"}, n),
                  faults::kCrashExitCode);
        // The tables in DATA must be untouched, whichever write the kill hit.
        EXPECT_EQ(backupSet(data), tables);
        bool hasNew = false;
        for (const auto& g : generations::list(generations::folder(data))) {
            const QString name = QFileInfo(g.path).fileName();
            if (name == QStringLiteral("2016-03-20_1000")) {
                hasNew = true;
                EXPECT_EQ(unpacked(g), tables);
            } else {
                // Any other folder listed must be one of the two older generations and still
                // unpack.
                EXPECT_TRUE(before.count(name)) << name.toStdString();
                EXPECT_NO_THROW(unpacked(g));
            }
        }
        sawNew += hasNew;
        // The next end of a run finishes the job.
        EXPECT_EQ(generations::atExit(data, 1, at("2016-03-20T11:00:00")),
                  hasNew ? generations::Outcome::Unchanged : generations::Outcome::Written);
        // Pruning with keep 1 must leave exactly one listed generation and no other folder, hidden
        // leftovers included.
        generations::prune(generations::folder(data), QDate(2016, 3, 20), 1);
        EXPECT_EQ(generations::list(generations::folder(data)).size(), 1u);
        EXPECT_EQ(QDir(generations::folder(data)).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                  1);
    }
    // At least one kill must fall after the new generation was complete, so both branches above
    // run.
    EXPECT_GT(sawNew, 0);
}

const QString kSure = QStringLiteral("Biztosan visszatölti az adatokat ?");

// "Visszatöltés" of a generation brings back the tables of its moment through the same swap as the other
// sources; a spoilt one is refused before anything changes.
TEST_F(Generations, RestoreOfAGeneration) {
    Home h;
    const QString root = generations::folder(h.data());
    const auto saved = backupSet(h.data());
    generations::atExit(h.data(), 10, at("2016-03-20T10:00:00"));
    h.changeData();
    generations::atExit(h.data(), 10, at("2016-03-21T10:00:00"));
    const auto changed = backupSet(h.data());
    const auto all = generations::list(root);
    ASSERT_EQ(all.size(), 2u);

    const QString gz = QDir(all[0].path).filePath(QStringLiteral("Orvos.dbf.gz"));
    const QByteArray good = backuptest::readFile(gz);
    // Cutting 10 bytes off ORVOS in the newer generation makes the restore fail after the
    // confirmation, leaving the changed data in place; the good bytes go back afterwards.
    backuptest::writeFile(gz, good.left(good.size() - 10));
    h.messages.answer(true);
    // The source is given as the dialog would fill it: the generation's folder as the directory,
    // vv false, and the generation path.
    h.host.sources = {{kozos::SureDir(all[0].path), false, all[0].path}};
    backup::Visszatlts(h.ctx, h.host);
    EXPECT_EQ(h.messages.messages(), (std::vector<Message>{{Kind::Confirmation, kSure},
                                                           {Kind::Error, QStringLiteral("Hiba a kicsomagolásban!")}}));
    EXPECT_EQ(backupSet(h.data()), changed);
    backuptest::writeFile(gz, good);

    h.messages.clear();
    h.messages.answer(true);
    h.host.sources = {{kozos::SureDir(all[1].path), false, all[1].path}};
    // all[1] is the generation written before changeData, so restoring it brings back the saved
    // tables.
    backup::Visszatlts(h.ctx, h.host);
    EXPECT_EQ(h.messages.messages(),
              (std::vector<Message>{{Kind::Confirmation, kSure},
                                    {Kind::Information, QStringLiteral("A visszatöltés befejeződött!!")}}));
    EXPECT_EQ(backupSet(h.data()), saved);
    EXPECT_TRUE(h.db->isOpen(QStringLiteral("LAP")));
    // After a successful restore LAP is open again, the temporary directory is empty and both
    // generations remain.
    EXPECT_TRUE(QDir(h.ctx.ktemp).isEmpty());
    EXPECT_EQ(generations::list(root).size(), 2u);
}

// The restore-source dialog lists the generations, newest first, with their date, time and sheets;
// choosing one from the list gives its folder, the list's button without a choice the usual error.
TEST_F(Generations, RestoreSourceDialogListsGenerations) {
    Home h;
    generations::atExit(h.data(), 10, at("2016-03-20T10:00:00"));
    h.changeData();
    generations::atExit(h.data(), 10, at("2016-03-21T17:35:00"));
    const auto all = generations::list(generations::folder(h.data()));
    // Runs twice: once pressing B1 with the automatic-save option and no item chosen, once
    // choosing the older generation.
    for (const bool pick : {false, true}) {
        SCOPED_TRACE(pick);
        h.messages.clear();
        Tviszv dialog(h.ment());
        dialog.show();
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("generaciok"));
        ASSERT_TRUE(list);
        ASSERT_EQ(list->topLevelItemCount(), 2);
        const QTreeWidgetItem* newest = list->topLevelItem(0);
        EXPECT_EQ(QStringList({newest->text(0), newest->text(1), newest->text(2)}),
                  QStringList({QStringLiteral("2016.03.21"), QStringLiteral("17:35"), QString::number(all[0].sheets)}));
        if (pick) {
            list->setCurrentItem(list->topLevelItem(1));
        } else {
            for (QRadioButton* r : dialog.findChildren<QRadioButton*>()) {
                if (r->text() == QStringLiteral("Automatikus mentés"))
                    r->setChecked(true);
            }
        }
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("B1")), Qt::LeftButton);
        if (pick) {
            EXPECT_TRUE(h.messages.messages().empty());
            EXPECT_EQ(dialog.result().generation, all[1].path);
            EXPECT_EQ(dialog.result().vhonnan, kozos::SureDir(all[1].path));
            EXPECT_FALSE(dialog.result().vv);
        } else {
            EXPECT_EQ(h.messages.texts(), QStringList{QStringLiteral("Nincs kiválasztva a visszatöltés helye!")});
            EXPECT_TRUE(dialog.result().vhonnan.isEmpty());
        }
    }
}

// The reminder by date, settings read from Velmora.ini (values that make no sense count as unset).
TEST(BackupReminder, DueByDate) {
    testsupport::TempDir dir;
    const QString ini = dir.file(QStringLiteral("Velmora.ini"));
    // With no ini file, generations default to 10 and reminder days to 7.
    EXPECT_EQ(reminder::read(ini).generations, 10);
    EXPECT_EQ(reminder::read(ini).days, 7);
    {
        QSettings s(ini, QSettings::IniFormat);
        // -3 generations is rejected and the default 10 comes back; 0 days is kept and switches
        // the reminder off; month 13 gives an invalid date.
        s.setValue(QStringLiteral("mentes/generaciok"), QStringLiteral("-3"));
        s.setValue(QStringLiteral("mentes/emlekezteto_napok"), QStringLiteral("0"));
        s.setValue(QStringLiteral("mentes/kulso_mentes"), QStringLiteral("2026-13-01"));
    }
    EXPECT_EQ(reminder::read(ini).generations, 10);
    EXPECT_EQ(reminder::read(ini).days, 0);
    EXPECT_FALSE(reminder::read(ini).lastExternal.isValid());

    struct Case {
        int days;
        QDate last, asked, today;
        QString status, question;
        bool ask;
    };
    const QDate d1(2026, 12, 1);
    // With the last external backup on 2026-12-01 and 7 days: on 12-08 (7 days) nothing; on 12-09
    // (8 days) a status and a question; asked already that day, only the status; days 0 never
    // asks, even a year later; no backup at all asks at once.
    const std::vector<Case> cases = {
        {7, d1, {}, QDate(2026, 12, 8), {}, {}, false},
        {7,
         d1,
         {},
         QDate(2026, 12, 9),
         QStringLiteral("Külső mentés: 2026.12.01"),
         QStringLiteral("Az utolsó külső mentés 8 napja készült. Most menti?"),
         true},
        {7,
         d1,
         QDate(2026, 12, 9),
         QDate(2026, 12, 9),
         QStringLiteral("Külső mentés: 2026.12.01"),
         {},
         false},
        {0, d1, {}, QDate(2027, 12, 9), {}, {}, false},
        {7,
         {},
         {},
         QDate(2026, 12, 9),
         QStringLiteral("Nincs külső mentés!"),
         QStringLiteral("Külső mentés még nem készült. Most menti?"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toString().toStdString() + " " + std::to_string(c.days));
        const reminder::Settings s{10, c.days, c.last, c.asked};
        const reminder::Due due = reminder::check(s, c.today);
        EXPECT_EQ(reminder::statusText(due), c.status);
        EXPECT_EQ(reminder::askAtExit(s, c.today), c.ask);
        if (c.ask) {
            EXPECT_EQ(reminder::question(due), c.question);
        }
    }
}

// The exit asks once a day; Igen runs the backup, whose copy to a chosen folder resets the reminder.
TEST_F(Generations, ExitQuestionOnceADay) {
    Home h;
    const QString ini = reminder::iniPath(h.ctx);
    reminder::recordExternal(ini, QDate(2026, 12, 1));
    const QString usb = h.path(QStringLiteral("usb"));
    QDir().mkpath(usb);
    const QString question = QStringLiteral("Az utolsó külső mentés 12 napja készült. Most menti?");
    {
        // 2026-12-05 is 4 days after the recorded backup, so nothing is asked.
        appclock::FixedToday today(QDate(2026, 12, 5));
        backup::exitQuestion(h.ctx, h.host);
        EXPECT_TRUE(h.messages.messages().empty());
    }
    {
        appclock::FixedToday today(QDate(2026, 12, 13));
        h.messages.answer(false);
        backup::exitQuestion(h.ctx, h.host);
        // Answered No on 12-13, a second call the same day asks nothing more.
        backup::exitQuestion(h.ctx, h.host);
        EXPECT_EQ(h.messages.messages(), (std::vector<Message>{{Kind::Confirmation, question}}));
    }
    {
        appclock::FixedToday today(QDate(2026, 12, 14));
        h.messages.clear();
        // Two Yes answers and the usb folder from the chooser: a backup is made there and the
        // reminder date becomes 12-14.
        h.messages.answer({true, true});
        h.chooser.answer({true, usb});
        backup::exitQuestion(h.ctx, h.host);
        ASSERT_EQ(h.messages.messages().size(), 3u);
        EXPECT_EQ(h.messages.messages()[0].text,
                  QStringLiteral("Az utolsó külső mentés 13 napja készült. Most menti?"));
        EXPECT_EQ(h.messages.messages()[2].text, QStringLiteral("Biztonsági mentés megtörtént!"));
        EXPECT_TRUE(QFileInfo::exists(QDir(usb).filePath(QStringLiteral("Zaras.arj"))));
        EXPECT_EQ(reminder::read(ini).lastExternal, QDate(2026, 12, 14));
    }
    {
        // 2026-12-20 is only 6 days after the new date, so nothing is asked.
        appclock::FixedToday today(QDate(2026, 12, 20));
        h.messages.clear();
        backup::exitQuestion(h.ctx, h.host);
        EXPECT_TRUE(h.messages.messages().empty());
    }
}

} // namespace
