// A pack whose deleted rows lie near the end moves only the rows after the first deleted one and rewrites
// only the index nodes that hold their numbers; the files it leaves are those a whole rewrite leaves.
#include "dbf/durable.h"
#include "dbf/error.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "support/bytes.h"
#include "support/mdxcheck.h"
#include "support/tempdir.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using dbf::Table;

constexpr int kRows = 400;

ino_t inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Every tag walks the live rows in the order of (sort key, record number).
std::string tagOrderProblems(Table& t) {
    std::string problems;
    for (const auto& tag : t.tags()) {
        const dbf::KeyExpression* expr = t.tagExpression(tag.name);
        std::vector<std::pair<std::string, uint32_t>> expected;
        for (uint32_t r = 1; r <= t.recordCount(); ++r) {
            if (t.record(r).deleted())
                continue;
            std::string key(size_t(expr->sortKeyLength()), '\0');
            expr->sortKey(t.record(r), key.data());
            expected.emplace_back(std::move(key), r);
        }
        std::sort(expected.begin(), expected.end());
        std::vector<uint32_t> walked, wanted;
        t.setActiveTag(tag.name);
        for (t.first(); !t.eof(); t.next())
            walked.push_back(t.recNo());
        for (const auto& e : expected)
            wanted.push_back(e.second);
        if (walked != wanted)
            problems += tag.name.toStdString() + " walks out of order; ";
    }
    t.setActiveTag(QString());
    return problems;
}

class PackInPlace : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::TempDir wholeDir;
    QString dbf = dir.file("LAPB.DBF");
    QString mdx = dir.file("LAPB.MDX");

    static QString name(int n) { return QStringLiteral("Beteg %1").arg(n % 97, 3, 10, QLatin1Char('0')); }

    // Trees of several levels; names repeat, so rows of one key are ordered by their numbers.
    void create(const std::vector<uint32_t>& deleted) {
        auto t = testsupport::createDeepTagTable(dbf, kRows, [](int i) {
            return std::vector<QVariant>{name(i * 7), double(i % 13), QDate(2000, 1, 1).addDays(i % 40)};
        });
        for (const uint32_t r : deleted)
            t->deleteRecord(r);
    }
};

TEST_F(PackInPlace, GivesTheTableAWholePackGivesAndAnIndexFileThatWalksEveryRow) {
    std::vector<uint32_t> allOfTheTail;
    for (uint32_t r = 340; r <= kRows; ++r)
        allOfTheTail.push_back(r);
    const struct {
        const char* what;
        std::vector<uint32_t> deleted;
        bool inPlace;
    } cases[] = {
        {"the last rows", {398, 399, 400}, true},
        {"rows among the tail", {340, 341, 350, 389, 397}, true},
        {"the whole tail", allOfTheTail, true},
        {"a row near the start", {12, 399}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        create(c.deleted);
        // The same table without its index file is packed by the whole rewrite.
        const QString whole = wholeDir.file("LAPB.DBF");
        QFile::remove(whole);
        ASSERT_TRUE(QFile::copy(dbf, whole));
        auto t = Table::open(dbf);
        auto reference = Table::open(whole);
        ASSERT_TRUE(reference->tags().empty());
        EXPECT_EQ(t->packsInPlace(), c.inPlace);
        const ino_t before = inode(dbf);
        t->pack();
        reference->pack();
        EXPECT_EQ(inode(dbf) == before, c.inPlace);
        EXPECT_EQ(t->recordCount(), uint32_t(kRows - c.deleted.size()));
        EXPECT_EQ(testsupport::readFile(dbf), testsupport::readFile(whole));
        EXPECT_EQ(testsupport::indexFileDisagreement(*t, mdx), "");
        EXPECT_EQ(tagOrderProblems(*t), "");
        // A seek finds every row of a key, renumbered ones among them, in record order.
        for (const int n : {7 * 345, 7 * 399, 7 * 5}) {
            std::vector<uint32_t> wanted;
            for (uint32_t r = 1; r <= t->recordCount(); ++r) {
                if (t->record(r).text(0).trimmed() == name(n))
                    wanted.push_back(r);
            }
            ASSERT_FALSE(wanted.empty());
            EXPECT_EQ(t->seekAll(QStringLiteral("NEV"), name(n).toStdString()), wanted) << n;
        }
        // Later writes keep the file current, and the next open takes it as it is.
        t->insertRecord({name(1), 1.0, QDate(2001, 1, 1)});
        t->updateRecord(5, {{0, QStringLiteral("Aaa")}});
        EXPECT_EQ(testsupport::indexFileDisagreement(*t, mdx), "");
        t.reset();
        const QByteArray closed = testsupport::readFile(mdx);
        t = Table::open(dbf);
        EXPECT_EQ(tagOrderProblems(*t), "");
        t.reset();
        EXPECT_EQ(testsupport::readFile(mdx), closed);
    }
}

// Inside a caller's transaction the pack is undone with the rest: rows, file, index file and tags.
TEST_F(PackInPlace, ARollbackPutsTheRowsAndTheIndexFileBack) {
    create({});
    auto t = Table::open(dbf);
    const QByteArray table = testsupport::readFile(dbf);
    const QByteArray index = testsupport::readFile(mdx);
    {
        dbf::Transaction tx({t.get()});
        t->deleteRecord(360);
        t->deleteRecord(361);
        t->pack();
        EXPECT_EQ(t->recordCount(), uint32_t(kRows - 2));
        t->insertRecord({name(3), 2.0, QDate(2002, 2, 2)});
    } // no commit
    EXPECT_EQ(testsupport::readFile(dbf), table);
    EXPECT_EQ(testsupport::readFile(mdx), index);
    EXPECT_EQ(t->recordCount(), uint32_t(kRows));
    EXPECT_EQ(tagOrderProblems(*t), "");
    t->deleteRecord(390);
    t->pack();
    EXPECT_EQ(testsupport::indexFileDisagreement(*t, mdx), "");
}

} // namespace
