#include "app/fokep.h"
#include "app/startup.h"
#include "common/clock.h"
#include "common/messages.h"
#include "data/context.h"
#include "data/period.h"
#include "dbf/durable.h"
#include "dbf/journal.h"
#include "dbf/table.h"
#include "sql/database.h"
#include "startupfixture.h"
#include "support/bytes.h"
#include "support/fundfiles.h"
#include "support/tempdir.h"
#include "widgettest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

// A Data directory the start-up has settled (fund files, owned tables, tags, three unsent sheets of
// 2024 without identifier type, citizenship and category), then damaged in one way and started again.
class DamagedStartupTest : public StartupFixture {
protected:
    QString file(const char* name) const { return QDir(data()).filePath(QString::fromLatin1(name)); }

    // Every file of DATA by its hash.
    std::map<QString, QByteArray> hashes() const {
        std::map<QString, QByteArray> out;
        for (const QString& name : QDir(data()).entryList(QDir::Files)) {
            out[name] = QCryptographicHash::hash(testsupport::readFile(QDir(data()).filePath(name)),
                                                 QCryptographicHash::Sha256);
        }
        return out;
    }

    void SetUp() override {
        QDir().mkpath(data());
        testsupport::writeFundFiles(data());
        ASSERT_EQ(start(), startup::Result::Run);
        dbf::Table& lap = db->table(QStringLiteral("LAP"));
        for (const char* sorsz : {"00001", "00002", "00003"})
            lap.insertRecord({QStringLiteral("2024.05"), QStringLiteral("9876"), QString(), QString::fromLatin1(sorsz),
                              QStringLiteral("A"), QStringLiteral("111111110")});
        stop();
        ASSERT_EQ(start(), startup::Result::Run); // fills in the three blanks once
        stop();
        messages.clear();
    }
};

void setHeaderLength(const QString& path, int length) {
    QByteArray b = testsupport::readFile(path);
    b[8] = char(length & 0xFF);
    b[9] = char(length >> 8);
    testsupport::writeFile(path, b);
}

int headerLength(const QString& path) {
    const QByteArray b = testsupport::readFile(path);
    return uchar(b[8]) | uchar(b[9]) << 8;
}

// Gives a field of a level 4 table another type letter in its descriptor.
void setFieldType(const QString& path, const char* field, char type) {
    QByteArray b = testsupport::readFile(path);
    for (int at = 32; at + 32 <= b.size() && b[at] != '\r'; at += 32) {
        if (qstrncmp(b.constData() + at, field, 11) == 0) {
            b[at + 11] = type;
            testsupport::writeFile(path, b);
            return;
        }
    }
    ADD_FAILURE() << "no field " << field;
}

// Each damaged file: the start goes on to the main window, one message before anything else names the
// file, what is wrong and what to do, and no file of DATA changes.
TEST_F(DamagedStartupTest, DamagedTablesAreNamedOnceAndNothingIsWrittenToThem) {
    const QString lap = file("Lap.dbf");
    const struct {
        const char* what;
        const char* file;
        std::function<void()> damage;
        const char* says;
    } cases[] = {
        {"header length 8 too large", "Lap.dbf", [&] { setHeaderLength(lap, headerLength(lap) + 8); }, "fejléc hossza"},
        {"header length 37 too large", "Lap.dbf", [&] { setHeaderLength(lap, headerLength(lap) + 37); },
         "fejléc hossza"},
        {"header length past the end", "Lap.dbf", [&] { setHeaderLength(lap, 65535); }, "fejléc hossza"},
        {"header length 64 short", "Lap.dbf", [&] { setHeaderLength(lap, headerLength(lap) - 64); }, "fejléc hossza"},
        {"cut inside the last row", "Lap.dbf",
         [&] { testsupport::writeFile(lap, testsupport::readFile(lap).chopped(40)); }, "3 rekordja van"},
        {"count above the rows", "Lap.dbf",
         [&] {
             QByteArray b = testsupport::readFile(lap);
             b[4] = 9;
             testsupport::writeFile(lap, b);
         },
         "9 rekordja van"},
        {"empty file", "Lap.dbf", [&] { testsupport::writeFile(lap, QByteArray()); }, "Lap.dbf"},
        {"the sheets' visits hold the orders' layout", "Lapb.dbf",
         [&] { testsupport::writeFile(file("Lapb.dbf"), testsupport::readFile(file("Elrend.dbf"))); },
         "nem a vizitek táblája"},
        {"the patients hold the doctors' layout", "Beteg.dbf",
         [&] { testsupport::writeFile(file("Beteg.dbf"), testsupport::readFile(file("Orvos.dbf"))); },
         "nem a betegek táblája"},
        // Recognised before anything writes to the table or its index file.
        {"the orders hold the visits' layout", "Elrend.dbf",
         [&] { testsupport::writeFile(file("Elrend.dbf"), testsupport::readFile(file("Lapb.dbf"))); },
         "nem az elrendelések táblája"},
        {"a field of an unknown type", "Lap.dbf", [&] { setFieldType(lap, "IDOSZAK", 'X'); },
         "ismeretlen típusú mező van benne: IDOSZAK"},
        {"a field of another type", "Lap.dbf", [&] { setFieldType(lap, "SORSZ", 'N'); },
         "a(z) SORSZ mező típusa N, nem C"},
    };
    const QMap<QString, QByteArray> pristine = [&] {
        QMap<QString, QByteArray> m;
        for (const QString& name : QDir(data()).entryList(QDir::Files))
            m[name] = testsupport::readFile(QDir(data()).filePath(name));
        return m;
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto it = pristine.begin(); it != pristine.end(); ++it)
            testsupport::writeFile(QDir(data()).filePath(it.key()), it.value());
        c.damage();
        const auto before = hashes();
        messages.clear();
        EXPECT_EQ(start(), startup::Result::Run);
        stop();
        EXPECT_EQ(hashes(), before);
        const QStringList texts = messages.texts();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_TRUE(texts[0].contains(QString::fromLatin1(c.file))) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(c.says))) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(QStringLiteral("biztonsági mentésből"))) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(QStringLiteral("Indexelés"))) << texts[0].toStdString();
        EXPECT_EQ(texts.size(), 1) << texts.join(u'|').toStdString();
    }
}

// A journal that was not written for the files it names (by hand, another Data directory's, or records that
// do not fit) writes nothing: it is kept aside under a new name, the clerk is told, and the start goes on to
// the main window with the tables it names read only, so that a restore can run.
TEST_F(DamagedStartupTest, AJournalNotWrittenForTheseFilesIsKeptAsideAndNothingIsWritten) {
    const qint64 size = QFileInfo(file("Lap.dbf")).size();
    const int rowAt = headerLength(file("Lap.dbf"));
    const struct {
        const char* what;
        std::function<void(std::string&)> records;
    } cases[] = {
        {"one well-formed record of an old length 0",
         [](std::string& d) { dbf::journal::appendSize(d, QStringLiteral("Lap.dbf"), 0); }},
        {"a before-image past the old length",
         [&](std::string& d) {
             dbf::journal::appendSize(d, QStringLiteral("Lap.dbf"), uint64_t(size));
             dbf::journal::appendRange(d, QStringLiteral("Lap.dbf"), uint64_t(1) << 34, "x");
         }},
        {"another Data directory's journal, whose first sheet was another one",
         [&](std::string& d) {
             const std::string otherRow(40, 'Q');
             dbf::journal::appendIdentity(d, QStringLiteral("Lap.dbf"), uint64_t(size), {{uint64_t(rowAt), otherRow}});
             dbf::journal::appendSize(d, QStringLiteral("Lap.dbf"), uint64_t(size));
             dbf::journal::appendRange(d, QStringLiteral("Lap.dbf"), uint64_t(rowAt), std::string(20, '\x01'));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string records;
        c.records(records);
        testsupport::writeFile(file("velmora.jnl"), QByteArray::fromStdString(records));
        auto before = hashes();
        before[QStringLiteral("velmora.jnl.1")] = before.at(QStringLiteral("velmora.jnl"));
        before.erase(QStringLiteral("velmora.jnl"));
        messages.clear();
        EXPECT_EQ(start(), startup::Result::Run);
        EXPECT_TRUE(db->table(QStringLiteral("LAP")).readOnly());
        EXPECT_FALSE(db->table(QStringLiteral("LAPB")).readOnly());
        stop();
        EXPECT_EQ(hashes(), before);
        ASSERT_FALSE(messages.texts().isEmpty());
        const QString& text = messages.texts()[0];
        EXPECT_TRUE(text.contains(QStringLiteral("nem illik a(z) Lap.dbf táblához"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("velmora.jnl.1 néven félretette"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Visszatöltés"))) << text.toStdString();
        QFile::remove(file("velmora.jnl.1"));
    }
}

// A pack killed before its rename leaves "X.dbf.tmp" and its index "X.mdx.tmp", a full-dataset import or
// a restore killed midway its folder in TEMP; the next start removes them (the files counted like any
// write). The clerk's own files stay.
TEST_F(DamagedStartupTest, LeftoversOfKilledWorkAreRemoved) {
    const QString temp = QDir(home.path()).filePath(QStringLiteral("TEMP"));
    testsupport::writeFile(file("Lap.dbf.tmp"), testsupport::readFile(file("Lap.dbf")).left(100));
    testsupport::writeFile(file("Beteg.mdx.tmp"), testsupport::readFile(file("Beteg.mdx")).left(2048));
    testsupport::writeFile(file("Sajat.dbf.tmp"), "not ours");
    for (const char* dir : {"teljes-a1B2c3/ki", "visszatoltes-Xy7890", "teljes-sajat", "mentes"})
        QDir().mkpath(QDir(temp).filePath(QString::fromLatin1(dir)));
    testsupport::writeFile(QDir(temp).filePath(QStringLiteral("teljes-a1B2c3/ki/Aa1234.dbf")), "60 MB");
    testsupport::writeFile(QDir(temp).filePath(QStringLiteral("teljes-b2C3d4")), "a file of the clerk's");
    dbf::durable::faults::resetCount();
    EXPECT_EQ(start(), startup::Result::Run);
    EXPECT_EQ(dbf::durable::faults::writes(), 2);
    EXPECT_FALSE(QFileInfo::exists(file("Lap.dbf.tmp")));
    EXPECT_FALSE(QFileInfo::exists(file("Beteg.mdx.tmp")));
    EXPECT_TRUE(QFileInfo::exists(file("Sajat.dbf.tmp")));
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("mentes"), QStringLiteral("teljes-b2C3d4"), QStringLiteral("teljes-sajat")}));
    EXPECT_TRUE(messages.messages().empty()) << messages.texts().join(u'|').toStdString();
}

} // namespace
