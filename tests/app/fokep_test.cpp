/*
 * Tests of the program's start-up and its main window, built on StartupFixture. Each test begins
 * with an empty Data directory under a temporary home, writes the fund files if it needs them, and
 * runs the start through start(). It then checks the returned Result, the messages the fixture
 * collected, the files on disk and the window's menu, status panels and dialogs. start() may be
 * called several times in one test, and tests that edit table files first reset window and db so
 * that no table is held open. Some tests drive real modal dialogs through timers or widgettest
 * hooks, and one forks a child that dies inside a transaction.
 */
#include "app/fokep.h"
#include "app/startup.h"
#include "backup/generations.h"
#include "backup/reminder.h"
#include "common/clock.h"
#include "common/desktop.h"
#include "common/messages.h"
#include "data/catalogue.h"
#include "data/context.h"
#include "data/datalock.h"
#include "data/period.h"
#include "data/tableset.h"
#include "dbf/durable.h"
#include "dbf/mdx.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "sheetwindows/lapok.h"
#include "sql/database.h"
#include "startupfixture.h"
#include "support/bytes.h"
#include "support/fundfiles.h"
#include "support/printing.h"
#include "support/tempdir.h"
#include "widgettest.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Unlike the damaged-start fixture, this one only makes the Data directory, so a test that writes
// no fund files sees the start with nothing in place.
class StartupTest : public StartupFixture {
protected:
    void SetUp() override { QDir().mkpath(data()); }
};

// With no fund files the start ends in Quit after one message that lists the six missing county
// files, then the missing BNO, then the full native path of the Data directory.
TEST_F(StartupTest, EmptyDataDirectoryListsAllSevenFilesAndEnds) {
    EXPECT_EQ(start(), startup::Result::Quit);
    // Exactly one message: the missing files are gathered into a single text, with '\r' as the
    // line break, rather than one message per file.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(
        messages.texts()[0].startsWith(QStringLiteral("Nincsenek szerződéses adatok!\rHiányzik:\r    PART.DBF\r"
                                                      "    SZERZ.DBF\r    SZOLGSZ.DBF\r    TELEPUL.DBF\r"
                                                      "    TERULET.DBF\r    THELY.DBF\rHiányzik még a BNOTORZS")));
    // A newcomer is told where the files go: the full path of the Data directory.
    EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("\rA DATA könyvtár: ") + QDir::toNativeSeparators(data()) +
                                             QStringLiteral("\r")));
    // Even a start that quits leaves Zaras.dbf behind, while Lap.dbf is not made.
    EXPECT_TRUE(QFile::exists(QDir(data()).filePath(QStringLiteral("Zaras.dbf"))));
    EXPECT_FALSE(QFile::exists(QDir(data()).filePath(QStringLiteral("Lap.dbf"))));
}

// The fixture's scripted answers pick the period 2024.05, which shows both in period() and in the
// label named "ID".
TEST_F(StartupTest, FirstRunWithCountyFilesOpensOnTheChosenPeriod) {
    testsupport::writeFundFiles(data());
    ASSERT_EQ(start(), startup::Result::Run);
    EXPECT_TRUE(messages.messages().empty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(window->period(), QStringLiteral("2024.05"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("ID"))->text(), QStringLiteral("2024.05"));
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("Vozerur uvazivarar uzerirozuvirovavido program - verziószám: 4.11"));
    // Panel 1 begins with the code and name from the fund files, and panel 2 holds a date.
    EXPECT_TRUE(window->status(1).startsWith(QStringLiteral("9876 Gondos Kéz")));
    EXPECT_EQ(window->status(2), QStringLiteral("2024.06.15"));
    // The first start makes every working directory under the home, DATA/MENT included.
    for (const char* d : {"LISTA", "KULD", "DATA", "TEMP", "DATA/MENT"})
        EXPECT_TRUE(QDir(QDir(home.path()).filePath(QString::fromLatin1(d))).exists()) << d;
    // Each owned table with tags gets an index file named after the table's base name with ".mdx",
    // holding as many tags as the catalogue defines; tables without tags are skipped.
    for (const auto* def : catalogue::ownedTables()) {
        if (def->tags.empty())
            continue;
        const QString mdx = QDir(data()).filePath(QFileInfo(def->fileName).completeBaseName() + QStringLiteral(".mdx"));
        EXPECT_EQ(dbf::mdx::readTags(mdx).size(), def->tags.size()) << def->name.toStdString();
    }
    // The base fee comes out as 4700 from the fund files. It closes the paths text after a blank
    // line, with the label padded to 30 characters.
    EXPECT_EQ(ctx.alapert, 4700);
    EXPECT_TRUE(window->pathsText().endsWith(QStringLiteral("\r\r") + QStringLiteral("Alapdíj: ").leftJustified(30) +
                                             QStringLiteral("4700 Ft")));
    // The paths window also says how the home was chosen.
    ctx.homeSource = QStringLiteral("a --home kapcsoló");
    const QStringList lines = window->pathsText().split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("A program helye: ").leftJustified(30) + home.path());
    EXPECT_EQ(lines[4], QStringLiteral("A munkakönyvtár forrása: ").leftJustified(30) + ctx.homeSource);
}

// Either scripted answer can end the program: a refused login, or an empty period answer even
// after a good login.
TEST_F(StartupTest, FailedLoginOrPeriodEndsTheProgram) {
    testsupport::writeFundFiles(data());
    loginAnswer = false;
    EXPECT_EQ(start(), startup::Result::Quit);
    loginAnswer = true;
    periodAnswer.clear();
    EXPECT_EQ(start(), startup::Result::Quit);
}

// Three patients share a TAJ and a birth date, and a fourth shares only the TAJ. Each start
// removes one of the three, so the count goes 3, 2, 1 and then stays at 1, while the fourth row
// survives.
TEST_F(StartupTest, DuplicatePatientsGoOnePerStart) {
    testsupport::writeFundFiles(data());
    ASSERT_EQ(start(), startup::Result::Run);
    dbf::Table& beteg = db->table(QStringLiteral("BETEG"));
    const QDate born(1940, 3, 1);
    for (int i = 0; i < 3; ++i)
        beteg.insertRecord({QStringLiteral("111111110"), QStringLiteral("Kiss Anna %1").arg(i), QStringLiteral("N"),
                            QStringLiteral("1"), QString(), QString(), QString(), QString(), born});
    // Same TAJ, other birth date: a different row that must stay, even though it sorts first.
    beteg.insertRecord({QStringLiteral("111111110"), QStringLiteral("A Kiss Anna"), QStringLiteral("N"),
                        QStringLiteral("1"), QString(), QString(), QString(), QString(), QDate(1941, 3, 1)});
    // Counting by birth date separates the three duplicates from the row that must stay.
    const auto count = [&] {
        sql::Query q(*db, QStringLiteral("select count(*) from beteg where szuli=?"));
        q.bind(1, born);
        q.next();
        return q.value(0).toInt();
    };
    const auto others = [&] {
        sql::Query q(*db, QStringLiteral("select count(*) from beteg where szuli<>?"));
        q.bind(1, born);
        q.next();
        return q.value(0).toInt();
    };
    // The three duplicates are still present until the next start, so the check runs at start-up
    // and not on insert.
    ASSERT_EQ(count(), 3);
    ASSERT_EQ(start(), startup::Result::Run);
    EXPECT_EQ(count(), 2);
    ASSERT_EQ(start(), startup::Result::Run);
    EXPECT_EQ(count(), 1);
    ASSERT_EQ(start(), startup::Result::Run);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(others(), 1);
}

// A TAJ padded with a NUL byte (as some writers pad) is the same TAJ to the duplicate check.
TEST_F(StartupTest, DuplicatePatientsFoundWhenATajIsNulPadded) {
    testsupport::writeFundFiles(data());
    ASSERT_EQ(start(), startup::Result::Run);
    for (int i = 0; i < 2; ++i)
        db->table(QStringLiteral("BETEG")).insertRecord({QStringLiteral("1111111"), QStringLiteral("Kiss Anna")});
    // Closing the window and the database releases Beteg.dbf before its bytes are edited by hand.
    window.reset();
    db.reset();
    const QString path = QDir(data()).filePath(QStringLiteral("Beteg.dbf"));
    QByteArray bytes = testsupport::readFile(path);
    // The header length sits in bytes 8–9 and the record length in bytes 10–11, both
    // little-endian. The row count is read from byte 4 alone, which holds it while it is below
    // 256.
    const int header = uchar(bytes[8]) | uchar(bytes[9]) << 8, length = uchar(bytes[10]) | uchar(bytes[11]) << 8;
    // Take header H, length L and two rows: the last row starts at H + L, +1 skips its deletion
    // flag, and +7 lands just past the seven-character TAJ "1111111", on the first pad byte, which
    // is set to NUL.
    bytes[header + length * (int(bytes[4]) - 1) + 1 + 7] = '\0'; // the last row's TAJ ends in a NUL, not a blank
    testsupport::writeFile(path, bytes);
    ASSERT_EQ(start(), startup::Result::Run);
    // After the start, only one of the two rows, padded differently, is still live.
    EXPECT_EQ(db->table(QStringLiteral("BETEG")).liveCount(), 1u);
}

// lockDataDirectory returns an owning handle. While that handle lives, a second call gets nullptr
// and posts exactly DataLock::refusedMessage().
TEST_F(StartupTest, SecondProgramOnTheSameDataIsRefusedWithAMessage) {
    const auto running = startup::lockDataDirectory(data());
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(startup::lockDataDirectory(data()), nullptr);
    EXPECT_EQ(messages.texts(), QStringList{DataLock::refusedMessage()});
    EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("A program már fut ezen az adatkönyvtáron!")));
}

// A second start while the ending program still writes its generation waits for it instead of being
// refused.
TEST_F(StartupTest, SecondStartWaitsForTheGenerationOfTheEndingProgram) {
    // The application object gives the waiting lock an event loop in which the single-shot timer
    // can fire.
    widgettest::application();
    auto running = startup::lockDataDirectory(data());
    ASSERT_NE(running, nullptr);
    // The busy mark in the generations folder stands for an ending program that is still writing.
    // After 300 ms the timer drops the mark first and then the lock, and the second
    // lockDataDirectory call must wait for that and succeed silently.
    auto mark = std::make_unique<generations::BusyMark>(generations::folder(data()));
    QTimer::singleShot(300, qApp, [&] {
        mark.reset();
        running.reset();
    });
    EXPECT_NE(startup::lockDataDirectory(data()), nullptr);
    EXPECT_TRUE(messages.messages().empty()) << messages.texts().join(u'|').toStdString();
}

// The red reminder in the status bar follows the day of the last copy to a chosen folder.
TEST_F(StartupTest, BackupReminderInTheStatusBar) {
    // The last external copy is kept in Velmora.ini under the home. A copy dated 2024.06.01 is
    // shown in the status bar; after a copy of 2024.06.10 is recorded, showBackupReminder() clears
    // the text.
    testsupport::writeFundFiles(data());
    const QString ini = QDir(home.path()).filePath(QStringLiteral("Velmora.ini"));
    reminder::recordExternal(ini, QDate(2024, 6, 1));
    ASSERT_EQ(start(), startup::Result::Run);
    EXPECT_EQ(window->backupReminder(), QStringLiteral("Külső mentés: 2024.06.01"));
    reminder::recordExternal(ini, QDate(2024, 6, 10));
    window->showBackupReminder();
    EXPECT_EQ(window->backupReminder(), QString());
}

// Once the tables are in place, a start and the end of the run write nothing to the disk.
TEST_F(StartupTest, StartWithNothingToChangeWritesNothing) {
    // The first start creates the tables and the second settles the inserted patient. Only the
    // third start, and the closing that follows it, is counted, and it must write nothing at all.
    testsupport::writeFundFiles(data());
    ASSERT_EQ(start(), startup::Result::Run);
    db->table(QStringLiteral("BETEG"))
        .insertRecord({QStringLiteral("111111110"), QStringLiteral("Kiss Anna"), QStringLiteral("N")});
    ASSERT_EQ(start(), startup::Result::Run);
    // Resetting window and db before resetCount keeps the writes from closing the second run out
    // of the count.
    window.reset();
    db.reset();
    dbf::durable::faults::resetCount();
    ASSERT_EQ(start(), startup::Result::Run);
    window.reset();
    db.reset();
    EXPECT_EQ(dbf::durable::faults::writes(), 0);
    EXPECT_TRUE(messages.messages().empty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

// A transaction cut short by the death of the program is rolled back before the start-up reads a table.
TEST_F(StartupTest, LeftoverJournalIsRolledBackBeforeAnyTableIsRead) {
    testsupport::writeFundFiles(data());
    ASSERT_EQ(start(), startup::Result::Run);
    window.reset();
    db.reset();
    // The child opens Maradv.dbf by itself and inserts inside a Transaction. std::_Exit runs no
    // destructors, so the journal of the unfinished transaction stays on disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto maradv = dbf::Table::open(QDir(data()).filePath(QStringLiteral("Maradv.dbf")));
        dbf::Transaction tx({maradv.get()});
        maradv->insertRecord({QStringLiteral("0001"), QStringLiteral("2024.01"), 1000});
        std::_Exit(0); // dies inside the transaction
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The journal left by the child proves the case is real before the start is checked.
    ASSERT_TRUE(QFileInfo::exists(QDir(data()).filePath(QStringLiteral("velmora.jnl"))));
    ASSERT_EQ(start(), startup::Result::Run);
    // The start undoes the child's insert and removes the journal.
    EXPECT_EQ(db->table(QStringLiteral("Maradv")).recordCount(), 0u);
    EXPECT_FALSE(QFileInfo::exists(QDir(data()).filePath(QStringLiteral("velmora.jnl"))));
}

// Every table of the main window is open after the start, with the catalogue's settings.
TEST_F(StartupTest, TablesAreHeldWithTheirFiltersAndLookups) {
    // After the start every catalogue table is open except SYS.
    testsupport::writeFundFiles(data());
    ASSERT_EQ(start(), startup::Result::Run);
    for (const auto& def : catalogue::tables())
        EXPECT_EQ(db->isOpen(def.name), def.name != QLatin1String("SYS")) << def.name.toStdString();
    dbf::Table& lap = db->table(QStringLiteral("lap"));
    // The sheets table carries its catalogue filter but does not apply it until setFiltered(true).
    EXPECT_EQ(lap.filter(), QStringLiteral("idoszak>='1999.04'"));
    EXPECT_FALSE(lap.filtered());

    dbf::Table& zaras = db->table(QStringLiteral("Zaras"));
    // A filter written in lower case still finds the record stored as "2024.AB".
    zaras.insertRecord({QStringLiteral("2024.AB")});
    zaras.setFilter(QStringLiteral("idoszak='2024.ab'"));
    zaras.setFiltered(true);
    EXPECT_FALSE(zaras.isEmpty());
    zaras.setFiltered(false);

    db->table(QStringLiteral("BETEG")).insertRecord({QStringLiteral("111111110"), QStringLiteral("Kiss Anna")});
    // Three sheets carry a known TAJ, an unknown TAJ and an empty TAJ. The name lookup gives the
    // patient's name for the first and a null QVariant for the other two.
    for (const char* taj : {"111111110", "222222220", ""}) {
        lap.insertRecord({QStringLiteral("2024.05"), QStringLiteral("9876"), QString(), QStringLiteral("00001"),
                          QString(), QString::fromLatin1(taj)});
    }
    // With no active tag the rows are read in the order they were inserted, which the expected
    // list follows.
    lap.setActiveTag(QString());
    const QVariant expected[] = {QStringLiteral("Kiss Anna"), QVariant(), QVariant()};
    lap.first();
    for (const QVariant& e : expected) {
        EXPECT_EQ(tableset::lookup(*db, QStringLiteral("lap"), QStringLiteral("bnev")), e);
        lap.next();
    }
}

TEST_F(StartupTest, WorkingDirectoryThatCannotBeMadeStopsTheRest) {
    testsupport::writeFundFiles(data());
    // A plain file named TEMP stops the directory from being made.
    testsupport::writeFile(QDir(home.path()).filePath(QStringLiteral("TEMP")), "not a directory");
    // The start still reaches the main window, with that single message.
    ASSERT_EQ(start(), startup::Result::Run);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Nem lehet a TEMP könyvtárat létrehozni")});
    // The steps after the directories are skipped, so the fee stays 0 and panel 2 stays empty.
    EXPECT_EQ(ctx.alapert, 0); // the figures did not run
    EXPECT_TRUE(window->status(2).isEmpty());
}

TEST_F(StartupTest, IndexRebuildFromTheMenu) {
    testsupport::writeFundFiles(data());
    ASSERT_EQ(start(), startup::Result::Run);
    // One index is missing and one is garbage; the menu's indexing rebuilds both, with 3 and 2
    // tags.
    QFile::remove(QDir(data()).filePath(QStringLiteral("Lapb.mdx")));
    testsupport::writeFile(QDir(data()).filePath(QStringLiteral("Lap.mdx")), "damaged");
    // The sheets window kept from an earlier opening holds the tables the indexing opens anew.
    const QPointer<Tlapok> kept = window->lapok();
    QAction* indexeles = window->menuAction(QStringLiteral("Indexels1"));
    ASSERT_NE(indexeles, nullptr);
    indexeles->trigger();
    // The sheets window held over from earlier is destroyed by the indexing, which the QPointer
    // turns into null.
    EXPECT_TRUE(kept.isNull());
    EXPECT_EQ(window->status(0), QStringLiteral("Az indexelés befejeződött!!"));
    EXPECT_EQ(dbf::mdx::readTags(QDir(data()).filePath(QStringLiteral("Lap.mdx"))).size(), 3u);
    EXPECT_EQ(dbf::mdx::readTags(QDir(data()).filePath(QStringLiteral("Lapb.mdx"))).size(), 2u);
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("Vozerur uvazivarar uzerirozuvirovavido program - verziószám: 4.11"));
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(StartupTest, MenuCaptionsHintsAndStates) {
    testsupport::writeFundFiles(data());
    ASSERT_EQ(start(), startup::Result::Run);
    // Each row gives an action's object name, its caption with the '&' accelerator, its status
    // tip, and whether it is enabled and visible. Two items are both disabled and hidden.
    struct Item {
        const char *name, *caption, *hint;
        bool enabled, visible;
    } items[] = {
        {"Adatok1", "&Adatok", "Adatok", true, true},
        {"Betegek1", "&Betegek", "Betegek", true, true},
        {"Orvosok1", "&Orvosok", "Orvosok", true, true},
        {"Szakpolk1", "Sza&kápolók", "Szakápolók", true, true},
        {"Szerzds1", "&Szerződés", "Szerződés megtekintése", true, true},
        {"BNOX1", "B&NO X", "BNO kódok megtekintése", true, true},
        {"Maradvnyok1", "&Maradványok", "Maradványok kezelése", true, true},
        {"Elszmolsilapokrgztse1", "&Elszámolási lapok rögzítése", "Elszámolási lapok rögzítése", true, true},
        {"Felbonts1", "&Felbontás", "Felbontás beállítása", false, false},
        {"Ejelentshezlistamegtekints1", "E-&jelentéshez lista megtekintés", "", false, false},
        {"Havisszestafloppykldemnyhez1", "&Havi összesítő a floppy küldeményhez",
         "Havi összesítő a floppy küldeményhez", true, true},
        {"Dolgozkteljestettvizitei1", "&Dolgozók teljesített vizitei",
         "Dolgozók teljesített viziteinek nyomtatása adott hónapban", true, true},
        {"Indexels1", "&Indexelés", "Indexelés", true, true},
        {"Ments1", "&Mentés", "Adatállományok mentése", true, true},
        {"Visszatlts1", "&Visszatöltés", "Adatállományok visszatöltése", true, true},
        {"Jelszmdosts1", "&Jelszó módosítás", "Jelszó módosítás", true, true},
        {"FloppykldemnyRUKszmra1", "Floppy-&küldemény RUK-számára", "Floppy-küldemény RUK-számára", true, true},
        {"tvonalak1", "&Útvonalak", "A program útvonalainak és az alapdíj megjelenítése", true, true},
        {"Kilps1", "&Kilépés", "Kilépés a programból", true, true},
    };
    for (const auto& it : items) {
        QAction* a = window->menuAction(QString::fromLatin1(it.name));
        ASSERT_NE(a, nullptr) << it.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(it.caption)) << it.name;
        EXPECT_EQ(a->statusTip(), QString::fromUtf8(it.hint)) << it.name;
        EXPECT_EQ(a->isEnabled(), it.enabled) << it.name;
        EXPECT_EQ(a->isVisible(), it.visible) << it.name;
    }
    // A hint shown by Qt lands in panel 0.
    QStatusTipEvent tip(QStringLiteral("Szervíz"));
    QApplication::sendEvent(window.get(), &tip);
    EXPECT_EQ(window->status(0), QStringLiteral("Szervíz"));
}

// The whole start-up through the real login and period dialogs, typed as a clerk would.
TEST_F(StartupTest, RealDialogsTwoRuns) {
    testsupport::writeFundFiles(data());
    widgettest::application();
    // Drives each modal dialog once as it appears: the password, then the period.
    const auto drive = [](const QString& password, const QString& period) {
        auto* timer = new QTimer(qApp);
        auto done = std::make_shared<QStringList>();
        QObject::connect(timer, &QTimer::timeout, timer, [=] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || done->contains(modal->objectName()))
                return;
            done->append(modal->objectName());
            // The login dialog is known by its "Password" field and the period dialog by its "ME1"
            // field. Typing "202405" there gives the period 2024.05.
            if (auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("Password"))) {
                widgettest::typeText(edit, password);
                QTest::keyClick(edit, Qt::Key_Return);
            } else if (auto* me1 = modal->findChild<QLineEdit*>(QStringLiteral("ME1"))) {
                me1->setFocus();
                widgettest::typeText(me1, period);
                QTest::keyClick(me1, Qt::Key_Return);
            }
        });
        timer->start(20);
        // Returning the timer as a unique_ptr lets reset() stop and delete it once the run is
        // over.
        return std::unique_ptr<QTimer>(timer);
    };
    // Builds a fresh database, context and window on the same home and runs the start with the
    // real dialogs instead of the fixture's answers.
    const auto run = [&] {
        window.reset();
        db = std::make_unique<sql::Database>(data());
        ctx = Context{};
        ctx.db = db.get();
        ctx.gdir = home.path();
        window = std::make_unique<Tfokep>(ctx);
        return startup::run(*window, ctx, startup::dialogs(window.get()));
    };
    auto first = drive(QStringLiteral("Titok1"), QStringLiteral("202405"));
    ASSERT_EQ(run(), startup::Result::Run);
    first.reset();
    EXPECT_EQ(window->period(), QStringLiteral("2024.05"));
    // The period's closing day is worked out as the last day of May, 2024.05.31.
    EXPECT_EQ(ctx.IDOSZAK2, QStringLiteral("2024.05.31"));
    // The second run knows the password: another one ends the program after its message.
    auto second = drive(QStringLiteral("titok1"), QStringLiteral("202405"));
    EXPECT_EQ(run(), startup::Result::Quit);
    second.reset();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Érvénytelen jelszó!")});
}

// Each of the three master-data windows opens twice. The second opening must show the very same
// widget, so it keeps the place it had.
TEST_F(StartupTest, MasterDataWindowsOpenFromTheMenuAndKeepTheirPlace) {
    testsupport::writeFundFiles(data());
    ASSERT_EQ(start(), startup::Result::Run);
    const struct {
        const char *item, *caption, *status;
    } items[] = {
        {"Betegek1", "Betegek megjelenítése", "Új beteg rögzítése"},
        {"Orvosok1", "Orvosok megjelenítése", "Új orvos rögzítése"},
        {"Szakpolk1", "Szakápolók megjelenítése", "Új szakápoló rögzítése"},
    };
    for (const auto& it : items) {
        QString seen;
        QWidget* first = nullptr;
        for (int round = 0; round < 2; ++round) {
            // The menu handler lets pending events run before its window opens: wait for the window.
            widgettest::onModalWhenShown([&seen, &first, round](QWidget* w) {
                seen = w->windowTitle();
                if (round == 0)
                    first = w;
                else
                    EXPECT_EQ(w, first) << "the same window, with its remembered place";
                QTest::keyClick(w, Qt::Key_Escape);
            });
            window->menuAction(QString::fromLatin1(it.item))->trigger();
            EXPECT_EQ(seen, QString::fromUtf8(it.caption));
        }
        // The status left after each window is that window's "new record" hint.
        EXPECT_EQ(window->status(0), QString::fromUtf8(it.status));
    }
}

// Betegek, Új felvitel, a double-click on the first "Címe" field (bkod): the settlement chooser opens
// over the patients window. Cancelled with nothing chosen before, it leaves bkod focused and empty; a
// chosen settlement fills bkod and bvaros and the street is next.
TEST_F(StartupTest, PatientsWindowChoosesTheSettlementByDoubleClick) {
    testsupport::writeFundFiles(data());
    ASSERT_EQ(start(), startup::Result::Run);
    QStringList seen;
    // Inside the patients window: "uj" starts a new record, and a double-click on bkod opens the
    // chooser, which must be parented to the patients window.
    widgettest::onModalWhenShown([&seen](QWidget* patients) {
        QTest::mouseClick(patients->findChild<QPushButton*>(QStringLiteral("uj")), Qt::LeftButton);
        auto* bkod = patients->findChild<QLineEdit*>(QStringLiteral("bkod"));
        ASSERT_TRUE(bkod);
        const auto chooser = [&seen, patients](const std::function<void(QWidget*)>& keys) {
            widgettest::onModal([&seen, patients, keys](QWidget* w) {
                ASSERT_TRUE(QTest::qWaitForWindowActive(w));
                seen << w->windowTitle();
                EXPECT_EQ(w->parentWidget(), patients);
                keys(w->findChild<QTableView*>()); // the grid, which has the chooser's focus
            });
        };
        // Escape in the first chooser leaves bkod empty and keeps the focus on it.
        chooser([](QWidget* grid) { QTest::keyClick(grid, Qt::Key_Escape); });
        QTest::mouseDClick(bkod, Qt::LeftButton);
        seen << bkod->text() << patients->focusWidget()->objectName();
        // The window active again (the offscreen platform has no window manager to give it back) and the
        // next click not taken for part of the last double-click.
        patients->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(patients));
        // Waiting a little longer than the double-click interval stops the next double-click from
        // merging with the last one.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        // Typing "123" in the grid and pressing Return picks settlement 1234567, Vác. It fills
        // bkod and bvaros and moves the focus to bcim.
        chooser([](QWidget* grid) {
            QTest::keyClicks(grid, QStringLiteral("123"));
            QTest::keyClick(grid, Qt::Key_Return);
        });
        QTest::mouseDClick(bkod, Qt::LeftButton);
        seen << bkod->text() << patients->findChild<QLineEdit*>(QStringLiteral("bvaros"))->text()
             << patients->focusWidget()->objectName();
        QTest::mouseClick(patients->findChild<QPushButton*>(QStringLiteral("BB2")), Qt::LeftButton);
        QTest::mouseClick(patients->findChild<QPushButton*>(QStringLiteral("kilep")), Qt::LeftButton);
    });
    window->menuAction(QStringLiteral("Betegek1"))->trigger();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Település választása"), QString(), QStringLiteral("bkod"),
                                 QStringLiteral("Település választása"), QStringLiteral("1234567"),
                                 QStringLiteral("Vác"), QStringLiteral("bcim")}));
    EXPECT_TRUE(messages.messages().empty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(StartupTest, ContractBnoAndRemainderViewsOpenFromTheMenu) {
    testsupport::writeFundFiles(data());
    ASSERT_EQ(start(), startup::Result::Run);
    const struct {
        const char *item, *captionEnd, *status;
    } items[] = {
        {"Szerzds1", " szerződéses adatai", ""},
        {"BNOX1", "BNO törzs megnézése", "BNO törzs megnézése"},
        {"Maradvnyok1", "Maradvány megjelenítése", "Maradványok megnézése"},
    };
    for (const auto& it : items) {
        // Clearing panel 0 first makes sure the check sees what each view leaves there; the
        // contract view leaves it empty.
        window->setStatus(0, QString());
        QString seen;
        widgettest::onModalWhenShown([&seen](QWidget* w) {
            seen = w->windowTitle();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        window->menuAction(QString::fromLatin1(it.item))->trigger();
        EXPECT_TRUE(seen.endsWith(QString::fromUtf8(it.captionEnd))) << it.item << ": " << seen.toStdString();
        EXPECT_EQ(window->status(0), QString::fromUtf8(it.status)) << it.item;
    }
}

TEST_F(StartupTest, HelpOpensTheShippedPage) {
    testsupport::writeFundFiles(data());
    ASSERT_EQ(start(), startup::Result::Run);
    // The scripted opener, installed for this scope, records the URL instead of opening it. The
    // help item must ask for exactly one local file ending in help/otthon.html.
    ui::ScriptedOpener opener;
    ui::Installed<ui::ExternalOpener> openerInstalled(opener);
    window->menuAction(QStringLiteral("Tartalom1"))->trigger();
    ASSERT_EQ(opener.opened().size(), 1u);
    EXPECT_TRUE(opener.opened()[0].toLocalFile().endsWith(QStringLiteral("help/otthon.html")));
}

} // namespace
