#include "fixture.h"
#include "support/dbfbytes.h"

#include "app/widgettest.h"

#include "backup/archiver.h"
#include "backup/tablefiles.h"
#include "common/kozos.h"
#include "data/password.h"
#include "dbf/durable.h"
#include "support/printing.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {

using backuptest::Home;
using backuptest::tableBytes;
using ui::Kind;
using ui::Message;
namespace faults = dbf::durable::faults;

const QString kQuestion =
    QStringLiteral("Akarja menteni a MENT könyvtáron kívül az adatokat?\rVálassza ki a mentés helyét!");
const QString kDone = QStringLiteral("Biztonsági mentés megtörtént!");
const QString kSure = QStringLiteral("Biztosan visszatölti az adatokat ?");
const QString kRestored = QStringLiteral("A visszatöltés befejeződött!!");

QString dirOf(const QString& path) {
    return kozos::SureDir(path);
}

// Backs up into MENT only (Nem to the archive question).
void backupToMent(Home& h) {
    h.messages.answer(false);
    backup::Ments(h.ctx, h.host);
    h.messages.clear();
}

QStringList mdxFiles(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("*.mdx")}, QDir::Files);
}

class BackupTest : public testing::Test {
protected:
    void SetUp() override { widgettest::application(); }
    void TearDown() override {
        faults::disarm();
        qunsetenv("VELMORA_ARJ");
    }
};

// Backup into MENT, then a change, then a restore from MENT: every table (SYS too, which neither
// touches) holds again exactly the bytes of the backup, the index files are built anew, the tables are
// open and the password is the one in use.
TEST_F(BackupTest, RestoreFromMentBringsEveryTableBack) {
    Home h;
    const QString password = h.storedPassword();
    const auto saved = tableBytes(h.data());
    h.messages.answer(false);
    backup::Ments(h.ctx, h.host);
    EXPECT_EQ(h.messages.messages(),
              (std::vector<Message>{{Kind::Confirmation, kQuestion}, {Kind::Information, kDone}}));
    EXPECT_EQ(h.host.progressSteps, 15);
    EXPECT_TRUE(h.host.progressDone);
    auto inMent = tableBytes(h.ment());
    EXPECT_EQ(inMent.size(), 15u);
    inMent[QStringLiteral("sys.dbf")] = saved.at(QStringLiteral("sys.dbf"));
    EXPECT_EQ(inMent, saved);
    EXPECT_TRUE(h.db->isOpen(QStringLiteral("LAP")));

    h.changeData();
    ASSERT_NE(tableBytes(h.data()), saved);
    for (const QString& mdx : mdxFiles(h.data()))
        QFile::remove(QDir(h.data()).filePath(mdx)); // stale indexes must come back too
    h.messages.clear();
    h.messages.answer(true);
    h.host.sources = {{dirOf(h.ment()), true}};
    h.ctx.zarnez = true; // the current period 2016.03 has no close record in the backup
    h.ctx.alapert = 0;
    backup::Visszatlts(h.ctx, h.host);

    EXPECT_EQ(h.messages.messages(),
              (std::vector<Message>{{Kind::Confirmation, kSure}, {Kind::Information, kRestored}}));
    EXPECT_EQ(h.host.statuses, (std::vector<QString>{QStringLiteral("A visszatöltés folyamatban van!!"),
                                                     QStringLiteral("Az indexelés befejeződött!!")}));
    EXPECT_EQ(tableBytes(h.data()), saved);
    EXPECT_EQ(mdxFiles(h.data()).size(), 14u + 0u) << mdxFiles(h.data()).join(u' ').toStdString();
    for (const char* name : {"LAP", "LAPB", "BETEG", "SZERZ", "ZARAS"})
        EXPECT_TRUE(h.db->isOpen(QString::fromLatin1(name))) << name;
    EXPECT_EQ(h.db->table(QStringLiteral("LAP")).activeTag(), QStringLiteral("LAP1"));
    EXPECT_EQ(h.storedPassword(), password);
    EXPECT_TRUE(password::matches(h.storedPassword(), QStringLiteral("titok")));
    EXPECT_FALSE(h.ctx.zarnez);
    EXPECT_GT(h.ctx.alapert, 0);
    EXPECT_FALSE(QFileInfo::exists(QDir(h.data()).filePath(QStringLiteral("VISSZA.TMP"))));
}

// Every file in `dir` that is readable or writable by anyone but its owner.
QStringList notPrivate(const QString& dir) {
    QStringList out;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (f.permissions() &
            ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser))
            out << f.fileName();
    }
    return out;
}

// The archive goes to the chosen directory (made by arj, one entry per table, no paths) and a restore
// from there unpacks it into a directory of its own in TEMP, which is gone afterwards. Every file on the
// way, the copies and the archive arj made included, is the account's alone.
TEST_F(BackupTest, ArchiveInAChosenDirectoryRestores) {
    const mode_t umask = ::umask(022);
    Home h;
    const QString usb = h.path(QStringLiteral("usb"));
    QDir().mkpath(usb);
    backuptest::writeFile(QDir(usb).filePath(QStringLiteral("ZARAS.ARJ")), "régi"); // replaced, not doubled
    const auto saved = tableBytes(h.data());
    h.messages.answer(true);
    h.chooser.answer({true, usb});
    backup::Ments(h.ctx, h.host);
    EXPECT_EQ(h.messages.messages(),
              (std::vector<Message>{{Kind::Confirmation, kQuestion}, {Kind::Information, kDone}}));
    EXPECT_EQ(h.chooser.requests(), (std::vector<ui::ChooserRequest>{
                                        {QStringLiteral("Mentés helyének kiválasztása"), ui::ChooserMode::Backup}}));
    // The archive already there under another spelling is the one replaced.
    EXPECT_EQ(QDir(usb).entryList(QDir::Files), QStringList{QStringLiteral("ZARAS.ARJ")});
    const auto entries = archiver::list(QDir(usb).filePath(QStringLiteral("ZARAS.ARJ")), h.ctx.gdir);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 15u);
    for (size_t i = 0; i < entries->size(); ++i) {
        EXPECT_EQ((*entries)[i].name, backup::tableFiles()[qsizetype(i)]);
        EXPECT_EQ((*entries)[i].size, saved.at(backup::tableFiles()[qsizetype(i)].toLower()).size());
    }
    EXPECT_EQ(backuptest::readFile(QDir(usb).filePath(QStringLiteral("ZARAS.ARJ"))),
              backuptest::readFile(QDir(h.ment()).filePath(QStringLiteral("Zaras.arj"))));
    EXPECT_EQ(notPrivate(h.ment()), QStringList());
    EXPECT_EQ(notPrivate(usb), QStringList());

    h.changeData();
    h.messages.clear();
    h.messages.answer(true);
    h.host.sources = {{dirOf(usb), false}};
    backup::Visszatlts(h.ctx, h.host);
    EXPECT_EQ(h.messages.messages(),
              (std::vector<Message>{{Kind::Confirmation, kSure}, {Kind::Information, kRestored}}));
    EXPECT_EQ(tableBytes(h.data()), saved);
    EXPECT_TRUE(QDir(h.ctx.ktemp).isEmpty());
    EXPECT_EQ(notPrivate(h.data()), QStringList());
    ::umask(umask);
}

// What the backup says on each way it can end; the copies in MENT are a whole backup in every case
// but a failed copy, where MENT keeps the previous one.
TEST_F(BackupTest, BackupOutcomes) {
    Home h;
    backupToMent(h);
    const auto first = tableBytes(h.ment());
    h.changeData();
    const auto changed = tableBytes(h.data());
    const QString usb = h.path(QStringLiteral("usb"));
    QDir().mkpath(usb);

    struct Case {
        const char* name;
        bool archive;
        std::optional<ui::DirectoryChoice> choice;
        const char* arj;
        long long failAtWrite;
        std::vector<Message> expected;
        bool newCopies; // MENT holds the changed tables afterwards
        bool inUsb;
    };
    const QString noPlace = QStringLiteral("Nincs kiválasztva mentési hely, mentés a MENT könyvtárban található!");
    const std::vector<Case> cases = {
        {"copy fails", false, {}, nullptr, 3, {{Kind::Error, QStringLiteral("Hiba a mentésben")}}, false, false},
        {"arj missing",
         true,
         {},
         "/nonexistent/arj",
         0,
         {{Kind::Confirmation, kQuestion},
          {Kind::Error, QStringLiteral("Hiba a csomagolásban!")},
          {Kind::Information, kDone}},
         true,
         false},
        {"chooser cancelled",
         true,
         ui::DirectoryChoice{false, usb},
         nullptr,
         0,
         {{Kind::Confirmation, kQuestion}, {Kind::Warning, noPlace}, {Kind::Information, kDone}},
         true,
         false},
        {"MENT chosen",
         true,
         ui::DirectoryChoice{true, h.ment()},
         nullptr,
         0,
         {{Kind::Confirmation, kQuestion}, {Kind::Information, kDone}},
         true,
         false},
        {"target missing",
         true,
         ui::DirectoryChoice{true, h.path(QStringLiteral("nincs"))},
         nullptr,
         0,
         {{Kind::Confirmation, kQuestion}, {Kind::Error, QStringLiteral("Hiba a mentésben")}},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start each case from the first backup.
        QDir(h.ment()).removeRecursively();
        QDir().mkpath(h.ment());
        for (const auto& [name, bytes] : first)
            backuptest::writeFile(QDir(h.ment()).filePath(name), bytes);
        h.messages.clear();
        if (c.archive || c.failAtWrite == 0)
            h.messages.answer(c.archive);
        if (c.choice)
            h.chooser.answer(*c.choice);
        if (c.arj)
            qputenv("VELMORA_ARJ", c.arj);
        if (c.failAtWrite > 0) {
            faults::resetCount();
            faults::arm(c.failAtWrite, faults::Mode::Fail);
        }
        backup::Ments(h.ctx, h.host);
        faults::disarm();
        qunsetenv("VELMORA_ARJ");
        EXPECT_EQ(h.messages.messages(), c.expected);
        EXPECT_EQ(h.messages.pendingAnswers(), 0u);
        auto ment = tableBytes(h.ment());
        auto expected = c.newCopies ? changed : first;
        expected.erase(QStringLiteral("sys.dbf"));
        EXPECT_EQ(ment, expected);
        EXPECT_EQ(QFileInfo::exists(QDir(h.ment()).filePath(QStringLiteral("Zaras.arj"))), c.archive && !c.arj)
            << "only a checked archive is kept";
        EXPECT_FALSE(QFileInfo::exists(h.ment() + QStringLiteral(".uj")));
        EXPECT_TRUE(h.db->isOpen(QStringLiteral("LAPB")));
    }
}

// Sources a restore refuses: the message names what is wrong and the tables stay as they are.
TEST_F(BackupTest, RefusedSourcesChangeNothing) {
    Home h;
    backupToMent(h);
    h.changeData();
    const auto current = tableBytes(h.data());
    const QString usb = h.path(QStringLiteral("usb"));
    QDir().mkpath(usb);
    const QString ment = h.ment();
    const QString mentShown = QDir::toNativeSeparators(dirOf(ment));

    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool fromMent;
        QString expected; // the message, or its end when it names a directory of the program's own
    };
    const auto archiveOf = [&](const QStringList& names, const QString& extra) {
        QStringList paths;
        for (const QString& n : names)
            paths << QDir(ment).filePath(n);
        const QString archive = QDir(usb).filePath(QStringLiteral("Zaras.arj"));
        QFile::remove(archive);
        QStringList args = {QStringLiteral("a"), QStringLiteral("-i"), QStringLiteral("-y"), archive};
        if (extra.isEmpty())
            args.insert(1, QStringLiteral("-e"));
        else
            args << extra; // stored with its directory
        QProcess arj;
        arj.setWorkingDirectory(h.path(QString()));
        arj.start(QStringLiteral("arj"), args + paths);
        ASSERT_TRUE(arj.waitForFinished(60000));
        ASSERT_EQ(arj.exitCode(), 0) << arj.readAll().toStdString();
    };
    QStringList fourteen = backup::tableFiles();
    fourteen.removeAll(QStringLiteral("Elrend.dbf"));
    const std::vector<Case> cases = {
        {"no archive", [] {}, false,
         QStringLiteral("Nincs a ") + QDir::toNativeSeparators(dirOf(usb)) +
             QStringLiteral(" útvonalon ZARAS.ARJ!!\rNem lehet az adatokat visszatölteni!")},
        {"table missing", [&] { QFile::remove(QDir(ment).filePath(QStringLiteral("Lap.dbf"))); }, true,
         QStringLiteral("Nincs a ") + mentShown + QStringLiteral(" könyvtárban LAP.DBF !!")},
        {"table cut short",
         [&] {
             QFile f(QDir(ment).filePath(QStringLiteral("Beteg.dbf")));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.resize(f.size() / 2);
         },
         true,
         QStringLiteral("Sérült a ") + mentShown +
             QStringLiteral(" könyvtárban BETEG.DBF !!\rNem lehet az adatokat visszatölteni!")},
        {"table of another layout",
         [&] {
             const QString lapb = QDir(ment).filePath(QStringLiteral("Lapb.dbf"));
             backuptest::writeFile(lapb, backuptest::readFile(QDir(ment).filePath(QStringLiteral("Orvos.dbf"))));
         },
         true,
         QStringLiteral("Sérült a ") + mentShown +
             QStringLiteral(" könyvtárban LAPB.DBF !!\rNem lehet az adatokat visszatölteni!")},
        {"header length that lies",
         [&] {
             testsupport::damageTable(QDir(ment).filePath(QStringLiteral("Lap.dbf")),
                                      testsupport::Damage::HeaderLengthLies);
         },
         true,
         QStringLiteral("Sérült a ") + mentShown +
             QStringLiteral(" könyvtárban LAP.DBF !!\rNem lehet az adatokat visszatölteni!")},
        {"count above the rows",
         [&] {
             testsupport::damageTable(QDir(ment).filePath(QStringLiteral("Lapb.dbf")),
                                      testsupport::Damage::CountAboveTheRows);
         },
         true,
         QStringLiteral("Sérült a ") + mentShown +
             QStringLiteral(" könyvtárban LAPB.DBF !!\rNem lehet az adatokat visszatölteni!")},
        // A value that is no value (a bad sector) would become a visit without a day.
        {"value that is no date",
         [&] { testsupport::spoilField(QDir(ment).filePath(QStringLiteral("Lapb.dbf")), 1, "APDATUM", "2024x301"); },
         true,
         QStringLiteral("Sérült a ") + mentShown +
             QStringLiteral(" könyvtárban LAPB.DBF !!\rNem lehet az adatokat visszatölteni!")},
        {"cut inside a row",
         [&] {
             testsupport::damageTable(QDir(ment).filePath(QStringLiteral("Elrend.dbf")),
                                      testsupport::Damage::CutInsideARow);
         },
         true,
         QStringLiteral("Sérült a ") + mentShown +
             QStringLiteral(" könyvtárban ELREND.DBF !!\rNem lehet az adatokat visszatölteni!")},
        // arj lists an entry's comment right below its name: the listing is refused whole, before unpacking.
        {"archive with a commented entry",
         [&] {
             archiveOf(backup::tableFiles(), {});
             const QString comment = h.path(QStringLiteral("megjegyzes.txt"));
             backuptest::writeFile(comment, "megjegyzes\n");
             QProcess arj;
             arj.start(QStringLiteral("arj"),
                       {QStringLiteral("c"), QDir(usb).filePath(QStringLiteral("Zaras.arj")), QStringLiteral("Lap.dbf"),
                        QStringLiteral("-jz") + comment, QStringLiteral("-y")});
             ASSERT_TRUE(arj.waitForFinished(60000));
             ASSERT_EQ(arj.exitCode(), 0) << arj.readAll().toStdString();
         },
         false, QStringLiteral("Hiba a kicsomagolásban!")},
        // Named by the folder the clerk chose, not by the one the archive was unpacked into.
        {"archive without a table", [&] { archiveOf(fourteen, {}); }, false,
         QStringLiteral("Nincs a ") + QDir::toNativeSeparators(dirOf(usb)) +
             QStringLiteral(" könyvtárban lévő ZARAS.ARJ mentésben ELREND.DBF !!")},
        {"archive with a path entry",
         [&] {
             QDir().mkpath(h.path(QStringLiteral("sub")));
             backuptest::writeFile(h.path(QStringLiteral("sub/x.txt")), "x");
             archiveOf(backup::tableFiles(), QStringLiteral("sub/x.txt"));
         },
         false, QStringLiteral("Hiba a kicsomagolásban!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backupToMent(h); // MENT as a whole backup (of the changed data), then spoilt by the case
        QFile::remove(QDir(usb).filePath(QStringLiteral("Zaras.arj")));
        c.prepare();
        h.messages.clear();
        h.messages.answer(true);
        h.host.sources = {{dirOf(c.fromMent ? ment : usb), c.fromMent}};
        h.host.statuses.clear();
        backup::Visszatlts(h.ctx, h.host);
        ASSERT_EQ(h.messages.messages().size(), 2u);
        EXPECT_EQ(h.messages.messages()[1].kind, Kind::Error);
        EXPECT_TRUE(h.messages.messages()[1].text.endsWith(c.expected)) << h.messages.messages()[1].text.toStdString();
        EXPECT_EQ(tableBytes(h.data()), current);
        EXPECT_TRUE(h.host.statuses.empty());
        EXPECT_TRUE(h.db->isOpen(QStringLiteral("LAP")));
        EXPECT_TRUE(QDir(h.ctx.ktemp).isEmpty());
    }
}

// Nem to the question, nothing chosen in the source dialog, a table that cannot be renamed into place:
// each ends with the tables as they were and open.
TEST_F(BackupTest, RestoreThatStopsLeavesTheTables) {
    Home h;
    backupToMent(h);
    h.changeData();
    const auto current = tableBytes(h.data());

    h.messages.answer(false);
    backup::Visszatlts(h.ctx, h.host);
    EXPECT_EQ(h.messages.messages(),
              (std::vector<Message>{{Kind::Confirmation, kSure},
                                    {Kind::Information, QStringLiteral("Visszatöltés nem történt !")}}));

    h.messages.clear();
    h.messages.answer(true);
    h.host.sources = {{QString(), false}};
    backup::Visszatlts(h.ctx, h.host);
    EXPECT_EQ(h.messages.messages(), (std::vector<Message>{{Kind::Confirmation, kSure}}));

    // The 15 copies are 15+ writes; a failure among the renames after them.
    h.messages.clear();
    h.messages.answer(true);
    h.host.sources = {{dirOf(h.ment()), true}};
    faults::resetCount();
    faults::arm(40, faults::Mode::Fail);
    backup::Visszatlts(h.ctx, h.host);
    faults::disarm();
    EXPECT_EQ(h.messages.messages(),
              (std::vector<Message>{{Kind::Confirmation, kSure}, {Kind::Error, QStringLiteral("Hiba a mentésben")}}));
    EXPECT_EQ(tableBytes(h.data()), current);
    EXPECT_TRUE(h.db->isOpen(QStringLiteral("ELREND")));
}

} // namespace
