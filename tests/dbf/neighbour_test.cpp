#include "dbf/error.h"
#include "dbf/journal.h"
#include "dbf/mdx.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "support/bytes.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using dbf::Table;
using dbf::Transaction;
using dbf::fields::C;
using dbf::fields::N;

namespace {

// Another program that ignores the lock changes a table the engine holds open: the rows the engine maps
// never stop the program, and no write reaches the file; the table refuses every write with a message
// naming it, and what the other program left is left as it is.
class NeighbourTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<Table> lapb;
    QString path;

    void SetUp() override {
        path = dir.file("Lapb.dbf");
        lapb = Table::create(path, {C("SORSZ", 5), C("NEV", 200), N("DB", 3)});
        std::vector<std::vector<QVariant>> rows;
        // Several pages of rows, so that a cut file leaves mapped pages past its end.
        for (int i = 1; i <= 400; ++i)
            rows.push_back({QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Név %1").arg(i), i});
        lapb->insertRecords(rows);
        lapb->addTag(QStringLiteral("LAPB1"), QStringLiteral("SORSZ"));
        lapb.reset();
        lapb = Table::open(path); // the rows are mapped from the file now
    }

    static bool saysChanged(const dbf::Error& e) {
        return e.message().contains(QStringLiteral("Lapb.dbf")) &&
               e.message().contains(QStringLiteral("egy másik program megváltoztatta")) &&
               e.message().contains(QStringLiteral("lépjen ki és indítsa újra a programot"));
    }

    // Reads every row and every field, as a grid or a report would.
    void readAll() {
        for (uint32_t r = 1; r <= lapb->recordCount(); ++r) {
            const dbf::RecordView row = lapb->record(r);
            for (int f = 0; f < lapb->schema().count(); ++f)
                (void)row.value(f);
        }
    }
};

TEST_F(NeighbourTest, AChangedFileIsReadWithoutAFaultAndNeverWritten) {
    const QByteArray original = testsupport::readFile(path);
    const QByteArray header = original.left(original.indexOf('\r') + 1);
    const QString other = dir.file("Other.dbf");
    {
        auto t = Table::create(other, {C("SORSZ", 5)});
        t->insertRecord({QStringLiteral("99999")});
    }
    const struct {
        const char* what;
        std::function<void()> neighbour;
    } cases[] = {
        {"cut to half", [&] { ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), original.size() / 2), 0); }},
        {"cut to its header", [&] { ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), header.size()), 0); }},
        {"cut to nothing", [&] { ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 0), 0); }},
        {"another table copied over it in place",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)); // same inode, new bytes
             f.write(testsupport::readFile(other));
         }},
        {"replaced by a rename",
         [&] {
             testsupport::writeFile(dir.file("Lapb.new"), original);
             ASSERT_EQ(
                 ::rename(QFile::encodeName(dir.file("Lapb.new")).constData(), QFile::encodeName(path).constData()), 0);
         }},
        {"a row appended by a dBase program",
         [&] {
             QByteArray b = original;
             b.chop(1);
             b += QByteArray(lapb->header().recordLength, ' ') + '\x1A';
             b[4] = char(uchar(b[4]) + 1);
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write(b);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(path, original);
        lapb.reset();
        lapb = Table::open(path);
        readAll(); // pages read now and given back to the page cache
        c.neighbour();
        const QByteArray left = testsupport::readFile(path);
        readAll(); // no SIGBUS for the pages that are gone
        try {
            lapb->updateRecord(2, {{1, QStringLiteral("Módosított")}});
            ADD_FAILURE() << "written";
        } catch (const dbf::Error& e) {
            EXPECT_TRUE(saysChanged(e)) << e.what();
        }
        EXPECT_TRUE(lapb->readOnly());
        // Inside a transaction as well, and nothing of it reaches any file.
        EXPECT_THROW(
            {
                Transaction tx({lapb.get()});
                lapb->insertRecord({QStringLiteral("00401"), QStringLiteral("Új"), 1});
                tx.commit();
            },
            dbf::Error);
        EXPECT_EQ(testsupport::readFile(path), left);
        EXPECT_FALSE(QFileInfo::exists(dir.file(QString::fromLatin1(dbf::journal::kFileName))));
    }
}

// The other program acts while a transaction is under way: the commit finds it, the transaction is undone
// (the rows it wrote go back, into the file the engine holds) and the other program's file stays its own.
TEST_F(NeighbourTest, ACommitAfterTheFileWasReplacedIsRefused) {
    const QByteArray original = testsupport::readFile(path);
    auto orders = Table::create(dir.file("Elrend.dbf"), {C("SORSZ", 5)});
    const QByteArray ordersBefore = testsupport::readFile(orders->path());
    try {
        Transaction tx({lapb.get(), orders.get()});
        lapb->insertRecord({QStringLiteral("00401"), QStringLiteral("Új"), 1});
        orders->insertRecord({QStringLiteral("00401")});
        testsupport::writeFile(dir.file("Lapb.new"), original);
        ASSERT_EQ(::rename(QFile::encodeName(dir.file("Lapb.new")).constData(), QFile::encodeName(path).constData()),
                  0);
        tx.commit();
        ADD_FAILURE() << "committed";
    } catch (const dbf::Error& e) {
        EXPECT_TRUE(saysChanged(e)) << e.what();
    }
    EXPECT_EQ(testsupport::readFile(path), original);
    EXPECT_EQ(testsupport::readFile(orders->path()), ordersBefore);
    EXPECT_EQ(orders->recordCount(), 0u);
    EXPECT_EQ(lapb->recordCount(), 400u);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QString::fromLatin1(dbf::journal::kFileName))));
}

// The engine's own writes keep what it checks in step with the file: many writes of every kind pass.
TEST_F(NeighbourTest, OwnWritesOfEveryKindPassTheCheck) {
    lapb->updateRecord(1, {{1, QStringLiteral("Első")}});
    lapb->deleteRecord(2);
    lapb->insertRecords(
        {{QStringLiteral("00401"), QStringLiteral("a"), 1}, {QStringLiteral("00402"), QStringLiteral("b"), 2}});
    {
        Transaction tx({lapb.get()});
        lapb->beginWrites();
        lapb->updateRecord(3, {{0, QStringLiteral("00000")}});
        lapb->insertRecord({QStringLiteral("00403"), QStringLiteral("c"), 3});
        lapb->endWrites();
        tx.commit();
    }
    lapb->deleteRecord(402);
    lapb->pack();
    lapb->deleteRecord(5);
    lapb->pack(); // written whole
    lapb->insertRecord({QStringLiteral("00404"), QStringLiteral("d"), 4});
    EXPECT_NO_THROW(lapb->checkFile());
    EXPECT_FALSE(lapb->readOnly());
}

// The index file is mapped too while its tags are read: a neighbour that cuts it meanwhile gives a refused
// read, never a fault.
TEST_F(NeighbourTest, AnIndexFileCutWhileItIsReadIsRefusedWithoutAFault) {
    lapb.reset();
    const QString mdxPath = dir.file("Lapb.mdx");
    const dbf::mdx::Reader reader(mdxPath);
    ASSERT_EQ(reader.entries(0).size(), 400u); // the whole file is mapped now
    ASSERT_EQ(::truncate(QFile::encodeName(mdxPath).constData(), 2048), 0);
    reader.releasePages(); // the pages come from the file again at the next read
    try {
        (void)reader.entries(0);
        FAIL() << "a cut index file was read as whole";
    } catch (const dbf::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Lapb.mdx"))) << e.message().toStdString();
    }
    lapb = Table::open(path);
    EXPECT_EQ(lapb->recordCount(), 400u); // the cut index file is passed over, the rows are whole
}

} // namespace
