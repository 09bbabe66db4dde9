/*
 * Tests reading accounted sheets from the fund's MA, Mb, MC and Ruk files into LAP, LAPB and
 * ZARAS. SetUp puts six sheets of 2016.03 in state "X" beside the generated data, together with
 * their visit rows, and builds the matching Mb rows in memory. writeFund turns those rows into the
 * source files, home.choose queues the directory answer, and run confirms and starts the reading.
 * The tests then check the resulting states and periods, or check that spoiled files, failed
 * writes and crashes leave the data files unchanged.
 */
#include "fixture.h"
#include "support/dbfbytes.h"

#include "common/clock.h"
#include "dbf/durable.h"
#include "dbf/table.h"
#include "exchange/elszamolt.h"

#include "data/tableset.h"
#include "dbf/journal.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using dbf::fields::C;
using dbf::fields::D;
using dbf::fields::N;
using importtest::Row;

// The last message of a reading that completed. Several tests use it to tell success from refusal.
const QString kDone = QStringLiteral("Az elszámolt lapok beolvasása befejeződött!");
// The one-character state expected for sheets whose visits are all accounted.
const QString kPaid = QString(QChar(0x171));

// One test sheet. Each field below sets how many rows SetUp writes for it in LAP, LAPB and Mb.
struct Sheet {
    const char* sorsz;
    const char* resz;
    int szviz;
    int visits;    // LAPB rows, one a day from the 1st
    int vizitdb;   // VIZITDB of each
    int accounted; // Mb rows for the first days
};

// Sheets of the current period 2016.03 beside the generated ones, with the state "X" before the reading.
const Sheet kSheets[] = {
    {"90001", "", 10, 10, 1, 10}, // all accounted
    {"90002", "", 10, 10, 1, 6},  // some
    {"90003", "", 10, 10, 0, 10}, // accounted rows of no visits
    {"90004", "", 10, 12, 1, 12}, // more accounted than recorded
    {"90005", "", 10, 10, 1, 0},  // none
    {"90006", "A", 3, 3, 1, 3},   // a partial invoice, all accounted
};

// Fixture shared by the plain tests and by the parameterised refusal suite.
class AccountedSheets : public ::testing::Test {
public:
    // For each sheet: one LAP row, then a LAPB row for each day from 1 to visits, then an Mb row
    // for each day from 1 to accounted. For example, 90002 gets 10 visit rows and 6 Mb rows for
    // days 1 to 6.
    void SetUp() override {
        dbf::Table& lap = home.db->table(QStringLiteral("LAP"));
        dbf::Table& lapb = home.db->table(QStringLiteral("LAPB"));
        for (const Sheet& s : kSheets) {
            lap.append();
            lap.setValue(u"IDOSZAK", QStringLiteral("2016.03"));
            lap.setValue(u"SORSZ", QString::fromLatin1(s.sorsz));
            lap.setValue(u"RESZ", QString::fromLatin1(s.resz));
            lap.setValue(u"SZVIZ", s.szviz);
            lap.setValue(u"ALLAPOT", QStringLiteral("X"));
            lap.post();
            for (int d = 1; d <= s.visits; ++d) {
                lapb.append();
                lapb.setValue(u"IDOSZAK", QStringLiteral("2016.03"));
                lapb.setValue(u"SORSZ", QString::fromLatin1(s.sorsz));
                lapb.setValue(u"RESZ", QString::fromLatin1(s.resz));
                lapb.setValue(u"APDATUM", QDate(2016, 3, d));
                lapb.setValue(u"VIZITDB", s.vizitdb);
                lapb.post();
            }
            // Mb writes the period as 201603, where the tables write 2016.03. Each row carries the
            // fund's period 2016.04, which later shows up as ELIDO.
            for (int d = 1; d <= s.accounted; ++d)
                mb.push_back({{"ZUFKOD", home.intkod},
                              {"SORSZAM", QString::fromLatin1(s.sorsz).toInt()},
                              {"IDOSZAK", QStringLiteral("201603")},
                              {"RESZ", QString::fromLatin1(s.resz)},
                              {"DATUMTOL", QDate(2016, 3, d)},
                              {"ELSZIDO", QStringLiteral("2016.04")}});
        }
        // A ZARAS row for 2016.03 is added only if none exists, so locate in the tests finds
        // exactly the row the reading fills in.
        dbf::Table& zaras = home.db->table(QStringLiteral("ZARAS"));
        if (!zaras.locate(QStringLiteral("IDOSZAK"), {QStringLiteral("2016.03")})) {
            zaras.append();
            zaras.setValue(u"IDOSZAK", QStringLiteral("2016.03"));
            zaras.post();
        }
    }

    // The fund's four files in the source directory, from the rows prepared.
    void writeFund() {
        // MA and MC hold a placeholder field and no rows. The McMissing case shows that the file
        // must still be present.
        importtest::writeTable(home.sourceFile(QStringLiteral("MA")), {C("X", 1)}, {});
        importtest::writeTable(home.sourceFile(QStringLiteral("Mb")), mbFields, mb);
        importtest::writeTable(home.sourceFile(QStringLiteral("MC")), {C("X", 1)}, {});
        // One Ruk row. Its ALAPDIJ and ELOLEG values are what the test expects to find in ZARAS
        // afterwards.
        importtest::writeTable(home.sourceFile(QStringLiteral("Ruk")),
                               {C("IDOSZAK", 7), N("ALAPDIJ", 10, 5), N("ELOLEG", 10, 1)},
                               {{{"IDOSZAK", QStringLiteral("2016.03")}, {"ALAPDIJ", 1234.5}, {"ELOLEG", 99999.5}}});
    }

    // Answers yes to the confirmation. The directory answer must already have been queued with
    // home.choose.
    void run() {
        home.messages.answer(true);
        beolv::ElszmolsilapokbeolvassaRUKtl(home.ctx, home.importHost);
    }

    // Uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's ASSERT macros can only be used in
    // functions that return void.
    QString state(const char* sorsz) {
        dbf::Table& lap = home.db->table(QStringLiteral("LAP"));
        EXPECT_TRUE(
            lap.locate(QStringLiteral("IDOSZAK;SORSZ"), {QStringLiteral("2016.03"), QString::fromLatin1(sorsz)}));
        return lap.text(u"ALLAPOT");
    }

    // The TEMP directory's files, used to check that the reading removes its copies.
    QStringList tempFiles() const { return QDir(home.ctx.ktemp).entryList(QDir::Files); }

    importtest::Home home;
    // Fixes today's date, which the reading stores as RUKKULD.
    appclock::FixedToday today{QDate(2016, 4, 20)};
    // The order matters: the refusal cases erase index 4 (DATUMTOL), and they index Row pairs as
    // [0] ZUFKOD and [2] IDOSZAK.
    std::vector<dbf::FieldDef> mbFields = {C("ZUFKOD", 4), N("SORSZAM", 5), C("IDOSZAK", 6),
                                           C("RESZ", 1),   D("DATUMTOL"),   C("ELSZIDO", 7)};
    std::vector<Row> mb;
};

// The full success path: states, visit periods, the close record, and an empty TEMP.
TEST_F(AccountedSheets, SetsVisitPeriodsPaymentStatesAndTheCloseRecord) {
    writeFund();
    home.choose();
    run();
    EXPECT_EQ(home.messages.texts().last(), kDone) << home.messages.texts().join(u'\n').toStdString();

    // All 10 of 10 visits are accounted.
    EXPECT_EQ(state("90001"), kPaid);
    // Only 6 of 10 are accounted.
    EXPECT_EQ(state("90002"), QStringLiteral("R"));
    EXPECT_EQ(state("90003"), QString()); // " " is stored blank
    // 12 accounted rows against SZVIZ 10, and no accounted rows at all, both leave the state "X".
    EXPECT_EQ(state("90004"), QStringLiteral("X"));
    EXPECT_EQ(state("90005"), QStringLiteral("X"));
    EXPECT_EQ(state("90006"), kPaid);

    // Only the accounted days of sheet 90002 carry the fund's period.
    dbf::Table& lapb = home.db->table(QStringLiteral("LAPB"));
    // Days 1 to 6 had Mb rows, so they carry ELSZIDO 2016.04 as ELIDO; days 7 to 10 stay blank.
    for (int d = 1; d <= 10; ++d) {
        ASSERT_TRUE(lapb.locate(QStringLiteral("IDOSZAK;SORSZ;APDATUM"),
                                {QStringLiteral("2016.03"), QStringLiteral("90002"), QDate(2016, 3, d)}));
        EXPECT_EQ(lapb.text(u"ELIDO"), d <= 6 ? QStringLiteral("2016.04") : QString()) << d;
    }

    dbf::Table& zaras = home.db->table(QStringLiteral("ZARAS"));
    ASSERT_TRUE(zaras.locate(QStringLiteral("IDOSZAK"), {QStringLiteral("2016.03")}));
    EXPECT_DOUBLE_EQ(zaras.number(u"ALAPDIJ"), 1234.5);
    EXPECT_DOUBLE_EQ(zaras.number(u"ELOLEG"), 99999.5);
    // The date fixed by today, not the machine's clock.
    EXPECT_EQ(zaras.date(u"RUKKULD"), QDate(2016, 4, 20));
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(u' ').toStdString();
}

// One refusal case. spoil damages the files after writeFund. message is a substring of the last
// message, in which {intkod} stands for the provider code.
struct BadCase {
    const char* name;
    std::function<void(AccountedSheets&, importtest::Home&)> spoil;
    const char* message; // a part of the last message
};

// Gives the refusal cases the same fixture as the plain tests.
class AccountedSheetsRefused : public AccountedSheets, public ::testing::WithParamInterface<BadCase> {};

// Every case must end with its error text, must not reach kDone, and must leave every Data file
// and the TEMP listing byte-for-byte as before.
TEST_P(AccountedSheetsRefused, LeavesEveryTableAsItWas) {
    writeFund();
    GetParam().spoil(*this, home);
    const auto before = importtest::dataBytes(home.data());
    const QStringList tempBefore = tempFiles();
    // SourceIsTemp queues its own directory answer, so the default one is added only when none is
    // pending.
    if (home.chooser.pendingAnswers() == 0)
        home.choose();
    run();
    ASSERT_FALSE(home.messages.texts().isEmpty());
    const QString last = home.messages.texts().last();
    EXPECT_TRUE(
        last.contains(QString(QString::fromUtf8(GetParam().message)).replace(QStringLiteral("{intkod}"), home.intkod)))
        << last.toStdString();
    // The message must name the fund's file, not the copy in TEMP.
    EXPECT_FALSE(last.contains(home.ctx.ktemp)) << last.toStdString(); // the fund's file, not our copy
    EXPECT_FALSE(home.messages.texts().contains(kDone));
    EXPECT_EQ(importtest::changedFiles(before, importtest::dataBytes(home.data())), QStringList());
    EXPECT_EQ(tempFiles(), tempBefore); // the copies are gone, the user's own files stay
}

// Each case's name becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, AccountedSheetsRefused,
    ::testing::Values(
        BadCase{"McMissing", [](AccountedSheets&, importtest::Home& h) { QFile::remove(h.sourceFile("MC")); },
                "Nincs a megadott helyen beolvasandó állomány !!\rElszámolt lapok visszaolvasása megszakadt!!"},
        BadCase{"MbWithoutVisitDay",
                [](AccountedSheets& t, importtest::Home& h) {
                    // Drops DATUMTOL and rewrites Mb, with no rows, without it.
                    t.mbFields.erase(t.mbFields.begin() + 4);
                    importtest::writeTable(h.sourceFile("Mb"), t.mbFields, {});
                },
                "nincs DATUMTOL mező"},
        BadCase{"MbNotATable",
                [](AccountedSheets&, importtest::Home& h) {
                    backuptest::writeFile(h.sourceFile("Mb"), QByteArray("not a table at all, just text"));
                },
                "nem olvasható"},
        BadCase{"MbCutInsideARow",
                [](AccountedSheets&, importtest::Home& h) {
                    testsupport::damageTable(h.sourceFile("Mb"), testsupport::Damage::CutInsideARow);
                },
                "Hibás beolvasandó állomány!"},
        BadCase{"MbCountAboveItsRows",
                [](AccountedSheets&, importtest::Home& h) {
                    testsupport::damageTable(h.sourceFile("Mb"), testsupport::Damage::CountAboveTheRows);
                },
                "rekordja van"},
        BadCase{"MbHeaderLengthLies",
                [](AccountedSheets&, importtest::Home& h) {
                    testsupport::damageTable(h.sourceFile("Mb"), testsupport::Damage::HeaderLengthLies);
                },
                "fejléc hossza"},
        BadCase{"MbRowOfAnotherPeriod",
                [](AccountedSheets& t, importtest::Home& h) {
                    // Moves the last Mb row, day 3 of 90006, to the period 201602.
                    t.mb.back()[2].second = QStringLiteral("201602");
                    importtest::writeTable(h.sourceFile("Mb"), t.mbFields, t.mb);
                },
                "Nem az elszámolási időszak lapja, nem tölthető ki az elszámolás!"},
        BadCase{
            "MbWithoutRows",
            [](AccountedSheets& t, importtest::Home& h) { importtest::writeTable(h.sourceFile("Mb"), t.mbFields, {}); },
            "Nincs elszámolt lap"},
        BadCase{"MbFirstProviderCodeEmpty",
                [](AccountedSheets& t, importtest::Home& h) {
                    // Blanks ZUFKOD of the first Mb row. The reading reports the same message as
                    // for an Mb with no rows.
                    t.mb.front()[0].second = QString();
                    importtest::writeTable(h.sourceFile("Mb"), t.mbFields, t.mb);
                },
                "Nincs elszámolt lap"},
        BadCase{"RukFeeAsText",
                [](AccountedSheets&, importtest::Home& h) {
                    // ALAPDIJ is written as a character field, so the refusal rests on its type
                    // alone, with no rows needed.
                    importtest::writeTable(h.sourceFile("Ruk"), {C("IDOSZAK", 7), C("ALAPDIJ", 10), N("ELOLEG", 10, 1)},
                                           {});
                },
                "ALAPDIJ mezője nem numerikus"},
        // A bad sector or a careless export: no value that is not one skips a visit or becomes 0.
        BadCase{"MbSerialNumberNoNumber",
                [](AccountedSheets&, importtest::Home& h) { testsupport::spoilField(h.sourceFile("Mb"), 3, "SORSZAM", " 12a4"); },
                "Hibás beolvasandó állomány!\rA(z) Mb{intkod}.dbf állomány 3. sorában a(z) SORSZAM mező értéke "
                "(„ 12a4”) nem szám"},
        BadCase{"MbVisitDayNoDate",
                [](AccountedSheets&, importtest::Home& h) {
                    // The message quotes the bad value as stored: for ELOLEG, N(10,1), "12a4"
                    // comes back padded to ten characters as „      12a4”.
                    testsupport::spoilField(h.sourceFile("Mb"), 5, "DATUMTOL", "2024x301");
                },
                "5. sorában a(z) DATUMTOL mező értéke („2024x301”) nem dátum"},
        BadCase{"RukAdvanceNoNumber",
                [](AccountedSheets&, importtest::Home& h) { testsupport::spoilField(h.sourceFile("Ruk"), 1, "ELOLEG", "12a4"); },
                "A(z) Ruk{intkod}.dbf állomány 1. sorában a(z) ELOLEG mező értéke („      12a4”) nem szám"},
        BadCase{"SourceIsTemp",
                [](AccountedSheets&, importtest::Home& h) {
                    // Copies every source file into TEMP and points the chooser there, so the
                    // fund's files are read from TEMP itself.
                    for (const QString& name : QDir(h.source).entryList(QDir::Files))
                        QFile::copy(QDir(h.source).filePath(name), QDir(h.ctx.ktemp).filePath(name));
                    h.chooser.answer({true, h.ctx.ktemp});
                },
                "TEMP"},
        BadCase{"CopyFails",
                [](AccountedSheets&, importtest::Home& h) {
                    // TEMP is a file: no copy can be made.
                    QDir(h.ctx.ktemp).removeRecursively();
                    // Replaces the TEMP directory with a plain file of the same name.
                    backuptest::writeFile(h.ctx.ktemp, "x");
                },
                "Hiba a mentésben"}),
    [](const auto& info) { return std::string(info.param.name); });

// The visit rows, the sheets and the close record are written as one batch: the journal and the tables
// are flushed a fixed number of times, however many visit rows the fund accounted (41 here): the four
// copies of the fund's files, the journal once, and each of the three tables at the commit.
TEST_F(AccountedSheets, FlushesTheDiskAFewTimesNotOncePerVisit) {
    namespace faults = dbf::durable::faults;
    // The copies are made after resetCount, so they count among the flushes and writes.
    writeFund();
    home.choose();
    faults::resetCount();
    run();
    ASSERT_EQ(home.messages.texts().last(), kDone);
    EXPECT_LE(faults::syncs(), 8) << faults::syncs() << " flushes, " << faults::writes() << " writes";
    EXPECT_LE(faults::writes(), 12) << faults::writes() << " writes";
}

// A failure at any write of the reading leaves the tables as they were; the next write count succeeds.
TEST_F(AccountedSheets, AFailedWriteChangesNothing) {
    namespace faults = dbf::durable::faults;
    // Each pass arms a failure at write number at, one higher each time, until a pass reaches
    // kDone. Every pass that fails must leave the Data bytes unchanged.
    writeFund();
    const auto before = importtest::dataBytes(home.data());
    bool finished = false;
    long long at = 1;
    for (; at < 400 && !finished; ++at) {
        // Messages are cleared and the chooser answer is queued anew on every pass, so last()
        // reflects this pass only.
        home.messages.clear();
        home.choose();
        faults::resetCount();
        faults::arm(at, faults::Mode::Fail);
        run();
        faults::disarm();
        finished = home.messages.texts().last() == kDone;
        if (!finished) {
            ASSERT_EQ(importtest::changedFiles(before, importtest::dataBytes(home.data())), QStringList())
                << "failure at write " << at;
        }
    }
    EXPECT_TRUE(finished);
    // at is raised once more after the passing run. at > 8 therefore means failures armed at
    // writes 1 to 7 each stopped the reading.
    EXPECT_GT(at, 8); // the copies, the journal and every table written were each a point of failure
    EXPECT_EQ(state("90001"), kPaid);
}

// The values the reading changes, in one text: all old or all new after a crash, never a mixture.
QString written(importtest::Home& home) {
    QStringList out;
    dbf::Table& lap = home.db->table(QStringLiteral("LAP"));
    dbf::Table& lapb = home.db->table(QStringLiteral("LAPB"));
    for (const Sheet& s : kSheets) {
        lap.locate(QStringLiteral("IDOSZAK;SORSZ;RESZ"),
                   {QStringLiteral("2016.03"), QString::fromLatin1(s.sorsz), QString::fromLatin1(s.resz)});
        out << lap.text(u"ALLAPOT");
        for (int d = 1; d <= s.visits; ++d) {
            lapb.locate(QStringLiteral("IDOSZAK;SORSZ;APDATUM"),
                        {QStringLiteral("2016.03"), QString::fromLatin1(s.sorsz), QDate(2016, 3, d)});
            out << lapb.text(u"ELIDO");
        }
    }
    dbf::Table& zaras = home.db->table(QStringLiteral("ZARAS"));
    zaras.locate(QStringLiteral("IDOSZAK"), {QStringLiteral("2016.03")});
    out << zaras.text(u"ALAPDIJ") << zaras.text(u"RUKKULD");
    return out.join(u'|');
}

// A process killed at any write of the reading leaves, once the journal is rolled back at the next
// open, the tables as they were; only a reading that got through leaves them all changed.
TEST_F(AccountedSheets, ACrashAtAnyWriteLeavesAllOrNothing) {
    namespace faults = dbf::durable::faults;
    // Each pass forks a child that crashes at write number at. The parent then recovers the
    // journal and reopens the tables, as a restart would, and compares written() with the value
    // before.
    writeFund();
    const QString before = written(home);
    bool finished = false;
    long long at = 1;
    for (; at < 400 && !finished; ++at) {
        // Queued before fork, so the child starts with the answers in its copy of memory.
        home.messages.answer(true);
        home.choose();
        const pid_t pid = ::fork();
        if (pid == 0) {
            faults::resetCount();
            faults::arm(at, faults::Mode::Crash);
            beolv::ElszmolsilapokbeolvassaRUKtl(home.ctx, home.importHost);
            ::_exit(home.messages.texts().last() == kDone ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        // Only a completed reading (0) or the fault layer's crash exit is accepted.
        ASSERT_TRUE(code == 0 || code == faults::kCrashExitCode) << "write " << at << ": exit " << code;
        finished = code == 0;
        // The parent's table objects are stale: the files are opened anew, as at the next start.
        home.db.reset();
        dbf::recoverJournal(home.data());
        home.db = std::make_unique<sql::Database>(home.data());
        // ctx holds its own pointer, which must follow the new database.
        home.ctx.db = home.db.get();
        tableset::openAll(*home.db);
        if (!finished) {
            ASSERT_EQ(written(home), before) << "crash at write " << at;
        }
    }
    ASSERT_TRUE(finished);
    EXPECT_GT(at, 8);
    // The completed pass must actually have changed the values.
    EXPECT_NE(written(home), before);
    EXPECT_EQ(state("90001"), kPaid);
}

} // namespace
