// The .mdx on disk follows every change of the table, node by node: after each write another reader of
// the file finds every row in the order of its key, and the next open takes the file as it is.
#include "dbf/durable.h"
#include "dbf/mdx.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "support/bytes.h"
#include "support/mdxcheck.h"
#include "support/tempdir.h"

#include <QDate>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace {

using dbf::Table;

class LiveIndexFile : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString dbf = dir.file("BETEG.DBF");
    QString mdx = dir.file("BETEG.MDX");
    std::mt19937 random{20261213};

    QString name(int n) { return QStringLiteral("Név %1").arg(n % 97, 3, 10, QLatin1Char('0')); }
    std::vector<QVariant> row(int n) { return {name(n), double(n % 13), QDate(2000, 1, 1).addDays(n % 400)}; }
    std::unique_ptr<Table> create(int rows) {
        return testsupport::createDeepTagTable(dbf, rows, [this](int i) { return row(i); });
    }
};

TEST_F(LiveIndexFile, EveryWriteLeavesTheFileCurrent) {
    auto t = create(300);
    ASSERT_EQ(testsupport::indexFileDisagreement(*t, mdx), "");
    const QByteArray written = testsupport::readFile(mdx);
    std::uniform_int_distribution<int> pick(0, 999);
    for (int step = 0; step < 200; ++step) {
        const uint32_t recno = 1 + uint32_t(pick(random)) % t->recordCount();
        switch (pick(random) % 5) {
        case 0:
            t->insertRecord(row(pick(random)));
            break;
        case 1:
            t->updateRecord(recno, {{0, name(pick(random))}});
            break;
        case 2:
            t->updateRecord(recno, {{1, double(pick(random) % 50)}, {2, QDate(1990, 5, 5).addDays(pick(random))}});
            break;
        case 3:
            t->deleteRecord(recno);
            break;
        default: {
            // Many keys move to one end: leaves empty out and branches lose children.
            dbf::Transaction tx({t.get()});
            for (uint32_t r = recno; r < std::min<uint32_t>(recno + 40, t->recordCount()); ++r)
                t->updateRecord(r, {{0, QStringLiteral("Zz %1").arg(step)}});
            tx.commit();
            break;
        }
        }
        if (step % 10 == 0) {
            ASSERT_EQ(testsupport::indexFileDisagreement(*t, mdx), "") << "step " << step;
        }
    }
    ASSERT_EQ(testsupport::indexFileDisagreement(*t, mdx), "");
    EXPECT_NE(testsupport::readFile(mdx), written);
    t.reset();
    // The next open takes the file as it is: nothing is written when it closes again.
    const QByteArray closed = testsupport::readFile(mdx);
    t = Table::open(dbf);
    EXPECT_EQ(testsupport::indexFileDisagreement(*t, mdx), "");
    t.reset();
    EXPECT_EQ(testsupport::readFile(mdx), closed);
}

TEST_F(LiveIndexFile, ATransactionWritesItsIndexBlocksAtCommitAndARollbackPutsThemBack) {
    auto t = create(120);
    const QByteArray before = testsupport::readFile(mdx);
    {
        dbf::Transaction tx({t.get()});
        for (int i = 0; i < 30; ++i)
            t->insertRecord(row(1000 + i));
        t->updateRecord(5, {{0, QStringLiteral("Aaa")}});
        // Nothing of the index is written before the commit.
        EXPECT_EQ(testsupport::readFile(mdx), before);
    } // rolled back
    EXPECT_EQ(testsupport::readFile(mdx), before);
    EXPECT_EQ(t->recordCount(), 120u);
    {
        dbf::Transaction tx({t.get()});
        t->updateRecord(7, {{0, QStringLiteral("Aaa")}});
        t->insertRecord(row(77));
        tx.commit();
    }
    EXPECT_EQ(testsupport::indexFileDisagreement(*t, mdx), "");
    // The tree kept in memory after the rollback is the file's: later writes keep it right.
    t->updateRecord(9, {{0, QStringLiteral("Bbb")}});
    EXPECT_EQ(testsupport::indexFileDisagreement(*t, mdx), "");
}

// An open writes nothing when the file is current, however the table came to be: tags added to a new
// table before its first row, after rows, after a pack.
TEST_F(LiveIndexFile, ACurrentFileIsTakenAsItIs) {
    namespace faults = dbf::durable::faults;
    const auto writesOfAnOpen = [&] {
        const long long before = faults::writes();
        Table::open(dbf).reset();
        return faults::writes() - before;
    };
    create(0).reset();
    EXPECT_EQ(writesOfAnOpen(), 0);
    create(40).reset();
    EXPECT_EQ(writesOfAnOpen(), 0);
    {
        auto t = Table::open(dbf);
        t->deleteRecord(3);
        t->pack();
    }
    EXPECT_EQ(writesOfAnOpen(), 0);
}

TEST_F(LiveIndexFile, AnIndexFileLeftBehindByAnotherProgramIsBuiltAgainAtOpen) {
    create(50).reset();
    const QByteArray current = testsupport::readFile(mdx);
    // The table grows behind the index's back: its stamp no longer names the file.
    {
        QFile f(dbf);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray head = f.read(32);
        const int headerLength = uchar(head[8]) | uchar(head[9]) << 8;
        const int recordLength = uchar(head[10]) | uchar(head[11]) << 8;
        f.seek(headerLength);
        const QByteArray first = f.read(recordLength);
        f.seek(f.size() - 1);
        f.write(first);
        f.write("\x1A", 1);
        const uint32_t count = uchar(head[4]) + 1;
        f.seek(4);
        const char c = char(count);
        f.write(&c, 1);
    }
    auto t = Table::open(dbf);
    EXPECT_EQ(t->recordCount(), 51u);
    EXPECT_EQ(testsupport::indexFileDisagreement(*t, mdx), "");
    EXPECT_NE(testsupport::readFile(mdx), current);
}

} // namespace
