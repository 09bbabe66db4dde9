/*
 * Tests the start-up contract checks and the index rebuild, using fund files written into a
 * temporary directory. They cover the missing-files message text and what Szerz_nyit puts into the
 * Context. They also check which tags each rebuilt index file carries and which tag is active. A
 * ScriptedMessenger is installed in every test, so any message is recorded, and a question without
 * a queued answer would throw.
 */
#include "common/messages.h"
#include "data/context.h"
#include "data/contract.h"
#include "data/ensure.h"
#include "data/reindex.h"
#include "dbf/mdx.h"
#include "dbf/table.h"
#include "sql/database.h"
#include "support/dbfbytes.h"
#include "support/fundfiles.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order, so db closes its tables before the messenger guard and
// the temporary directory go away.
class ContractTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    ui::ScriptedMessenger messages;
    ui::Installed<ui::Messenger> installed{messages};
    Context ctx;
    std::unique_ptr<sql::Database> db;

    // unique_ptr assignment destroys the previous Database only after the new one has been built.
    void open() { db = std::make_unique<sql::Database>(dir.path()); }

    // Reads the tag names straight from the .mdx file, in the order they are stored there.
    QStringList tagsOf(const char* mdx) {
        QStringList out;
        for (const auto& t : dbf::mdx::readTags(dir.file(QString::fromLatin1(mdx))))
            out << t.name;
        return out;
    }
};

// Lines in the message end with \r. A lone BNOTORZS gets a sentence of its own. Other files are
// listed one per line, indented four spaces, in sorted order: THELY and PART come out as PART,
// then THELY. When both kinds are missing, BNOTORZS comes last.
TEST_F(ContractTest, MissingFilesMessageIsBuiltLineByLine) {
    const QString tail = QStringLiteral("Kérje a hiányzó állományokat a RUK-től,\rés másolja be a DATA könyvtárba!!\r"
                                        "A DATA könyvtár: /home/anna/.local/share/Velmora/DATA\r\r"
                                        "A program ezek nélkül nem indul!!\rKilépés!!");
    // The data argument ends with a slash, but the expected tail shows the directory without it.
    const QString data = QStringLiteral("/home/anna/.local/share/Velmora/DATA/");
    struct Case {
        QStringList missing;
        QString middle;
    } cases[] = {
        {{QStringLiteral("BNOTORZS")}, QStringLiteral("Hiányzik még a BNOTORZS.DBF is.\r")},
        {{QStringLiteral("THELY"), QStringLiteral("PART")}, QStringLiteral("    PART.DBF\r    THELY.DBF\r")},
        {{QStringLiteral("PART"), QStringLiteral("SZERZ"), QStringLiteral("SZOLGSZ"), QStringLiteral("TELEPUL"),
          QStringLiteral("TERULET"), QStringLiteral("THELY"), QStringLiteral("BNOTORZS")},
         QStringLiteral("    PART.DBF\r    SZERZ.DBF\r    SZOLGSZ.DBF\r    TELEPUL.DBF\r    TERULET.DBF\r"
                        "    THELY.DBF\rHiányzik még a BNOTORZS.DBF is.\r")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(contract::missingFilesMessage(c.missing, data),
                  QStringLiteral("Nincsenek szerződéses adatok!\rHiányzik:\r") + c.middle + tail);
    }
    // An empty list gives an empty message rather than a header with nothing under it.
    EXPECT_TRUE(contract::missingFilesMessage({}, data).isEmpty());
}

TEST_F(ContractTest, StartsWithAllSevenAndWritesTheProviderLine) {
    testsupport::writeFundFiles(dir.path());
    open();
    ASSERT_TRUE(contract::Szerz_nyit(*db, ctx));
    EXPECT_TRUE(messages.messages().empty());
    // The latest contract period by start date, not the last row of the file.
    EXPECT_EQ(ctx.v_finkod, QStringLiteral("300000002"));
    EXPECT_EQ(ctx.v_datum, QStringLiteral("2020.01.01"));
    EXPECT_EQ(ctx.providerLine,
              QStringLiteral("9876 Gondos Kéz Otthonápolási Kft.  (FINkód: 300000002, Szerz.kezd: 2020.01.01)"));
    // Terulet.mdx stores TER2 before TER1, yet TER1 is the active tag.
    EXPECT_EQ(tagsOf("Terulet.mdx"), (QStringList{QStringLiteral("TER2"), QStringLiteral("TER1")}));
    EXPECT_EQ(db->table(QStringLiteral("TERULET")).activeTag(), QStringLiteral("TER1"));
    EXPECT_FALSE(QFileInfo::exists(dir.file("Part.mdx")));
    // The caption is compared verbatim.
    EXPECT_EQ(contract::mainCaption(),
              QStringLiteral("Vozerur uvazivarar uzerirozuvirovavido program - verziószám: 4.11"));
}

// The fund's contract rows lie out of date order: the first start (index just built, Szerz1 active), a
// later start (index file already there) and a table read in file order all give the latest period.
TEST_F(ContractTest, FinancingCodeIsTheLatestPeriodsWhateverTheIndexState) {
    testsupport::writeFundFiles(dir.path());
    // The first pass builds Szerz.mdx and the second finds it already there; ctx is cleared each
    // time so the values come from that pass.
    for (const bool indexFileThere : {false, true}) {
        open();
        ctx = Context();
        ASSERT_EQ(QFileInfo::exists(dir.file("Szerz.mdx")), indexFileThere);
        ASSERT_TRUE(contract::Szerz_nyit(*db, ctx));
        EXPECT_EQ(ctx.v_finkod, QStringLiteral("300000002")) << indexFileThere;
        EXPECT_EQ(ctx.v_datum, QStringLiteral("2020.01.01")) << indexFileThere;
    }
    // With no active tag, finkodtolt reads the rows in file order.
    db->table(QStringLiteral("SZERZ")).setActiveTag(QString());
    ctx = Context();
    ASSERT_TRUE(contract::finkodtolt(*db, ctx));
    EXPECT_EQ(ctx.v_finkod, QStringLiteral("300000002"));
}

TEST_F(ContractTest, MissingFilesEndTheProgramAfterTheMessage) {
    // PART and THELY are left out, which makes Szerz_nyit return false after a single Error
    // message.
    testsupport::writeFundFiles(dir.path(), {QStringLiteral("PART"), QStringLiteral("THELY")});
    open();
    EXPECT_FALSE(contract::Szerz_nyit(*db, ctx));
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, ui::Kind::Error);
    EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("Hiányzik:\r    PART.DBF\r    THELY.DBF\rKérje")));
}

TEST_F(ContractTest, ContractWithoutFinancingCodeEndsTheProgram) {
    testsupport::writeFundFiles(dir.path(), {}, false);
    open();
    EXPECT_FALSE(contract::Szerz_nyit(*db, ctx));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Nincs a szerződésben FINKOD mező, így nem használható a "
                                                           "program.\rKérjen új szerződés adatot!\rA program kilép!")});
}

TEST_F(ContractTest, IndexRebuildWritesEveryIndexAnewAndReopensAll) {
    testsupport::writeFundFiles(dir.path());
    open();
    // && stops at the first step that returns false, so the later steps run only after the earlier
    // ones succeed.
    ASSERT_TRUE(ensure::Crtzaras(*db) && contract::Szerz_nyit(*db, ctx) && ensure::ownedTables(*db));
    db->table(QStringLiteral("APOL")).insertRecord({QStringLiteral("123456788"), QStringLiteral("Nagy Ilona")});
    // Damage two index files: the rebuild must not care.
    for (const char* file : {"Lap.mdx", "Lapb.mdx"}) {
        QFile damaged(dir.file(QString::fromLatin1(file)));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("garbage");
    }
    // Running two rebuilds shows that a rebuild also succeeds over the files the previous rebuild
    // wrote.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(reindex::Indexels(*db, ctx));
    }
    EXPECT_EQ(tagsOf("Lap.mdx"), (QStringList{QStringLiteral("LAP1"), QStringLiteral("LAP2"), QStringLiteral("LAP3")}));
    EXPECT_EQ(tagsOf("Apol.mdx"), (QStringList{QStringLiteral("APOL1"), QStringLiteral("APOL2")}));
    EXPECT_EQ(tagsOf("Bnotorzs.mdx"), (QStringList{QStringLiteral("BNO1"), QStringLiteral("BNO2")}));
    EXPECT_EQ(tagsOf("Szolgsz.mdx"), (QStringList{QStringLiteral("SZOLGSZ1"), QStringLiteral("SZOLGSZ2")}));
    EXPECT_EQ(tagsOf("Lapb.mdx"), (QStringList{QStringLiteral("LAPB1"), QStringLiteral("LAPB2")}));
    EXPECT_EQ(db->table(QStringLiteral("APOL")).activeTag(), QStringLiteral("APOL2"));
    EXPECT_TRUE(db->table(QStringLiteral("LAPB")).activeTag().isEmpty());
    EXPECT_TRUE(db->table(QStringLiteral("ZARAS")).activeTag().isEmpty());
    // All fifteen tables are expected to be open again after the rebuild.
    for (const char* t : {"LAP", "LAPB", "SZERZ", "SZOLGSZ", "PART", "TELEPUL", "TERULET", "THELY", "APOL", "BETEG",
                          "ORVOS", "BNOTORZS", "MARADV", "ZARAS", "ELREND"})
        EXPECT_TRUE(db->isOpen(QString::fromLatin1(t))) << t;
    // The row inserted before the rebuild is still there afterwards.
    EXPECT_EQ(db->table(QStringLiteral("APOL")).recordCount(), 1u);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ContractTest, IndexelKeepsAnIndexFileThatStillExists) {
    testsupport::writeFundFiles(dir.path());
    open();
    ASSERT_TRUE(ensure::Crtzaras(*db) && contract::Szerz_nyit(*db, ctx) && ensure::ownedTables(*db));
    db.reset();
    // The bytes are read after db.reset, when the database has closed its tables.
    const QByteArray mdx = [&] {
        QFile f(dir.file("Szerz.mdx"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    open();
    // The lower-case indexel leaves an existing Szerz.mdx byte-for-byte unchanged.
    ASSERT_TRUE(reindex::indexel(*db, ctx));
    db.reset();
    QFile f(dir.file("Szerz.mdx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), mdx);
}

TEST_F(ContractTest, IndexRebuildLeavesADamagedTableAndItsIndexFileAlone) {
    testsupport::writeFundFiles(dir.path());
    open();
    ASSERT_TRUE(ensure::Crtzaras(*db) && contract::Szerz_nyit(*db, ctx) && ensure::ownedTables(*db));
    db->table(QStringLiteral("APOL")).insertRecord({QStringLiteral("123456788"), QStringLiteral("Nagy Ilona")});
    db->table(QStringLiteral("APOL")).insertRecord({QStringLiteral("234567896"), QStringLiteral("Kis Anna")});
    db.reset();
    testsupport::damageTable(dir.file("Apol.dbf"), testsupport::Damage::CutInsideARow);
    // A missing file yields an empty array, so the assertion below shows that Apol.mdx exists.
    const auto bytes = [&](const char* file) {
        QFile f(dir.file(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray dbf = bytes("Apol.dbf");
    const QByteArray mdx = bytes("Apol.mdx");
    ASSERT_FALSE(mdx.isEmpty());
    open();
    // Indexels still returns true with a damaged APOL table: that table and its index keep their
    // bytes, while the other tables are rebuilt.
    ASSERT_TRUE(reindex::Indexels(*db, ctx));
    db.reset();
    EXPECT_EQ(bytes("Apol.dbf"), dbf);
    EXPECT_EQ(bytes("Apol.mdx"), mdx);
    EXPECT_EQ(tagsOf("Lap.mdx"), (QStringList{QStringLiteral("LAP1"), QStringLiteral("LAP2"), QStringLiteral("LAP3")}));
}

} // namespace
