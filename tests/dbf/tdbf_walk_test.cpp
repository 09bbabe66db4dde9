#include "dbf/table.h"
#include "dbf/transaction.h"
#include "support/tempdir.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

using namespace dbf::fields;

// Another dBase reader, Free Pascal's TDbf (Debian packages fp-compiler and fp-units-db), walks our .mdx
// tags: tests/dbf/tdbfwalk.pas prints the record numbers of one tag in the order TDbf visits them.
class TdbfWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
        if (fpc.isEmpty())
            return;
        s_dir = new testsupport::TempDir;
        QProcess p;
        p.setWorkingDirectory(s_dir->path());
        p.start(fpc, {QStringLiteral("-v0"), QStringLiteral("-FE") + s_dir->path(), QStringLiteral(TDBFWALK_SOURCE)});
        if (p.waitForFinished(120000) && p.exitCode() == 0 && QFile::exists(s_dir->file(QStringLiteral("tdbfwalk"))))
            s_walker = s_dir->file(QStringLiteral("tdbfwalk"));
        else
            s_error = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        if (s_walker.isEmpty() && s_error.isEmpty())
            GTEST_SKIP() << "fpc is not installed";
        ASSERT_TRUE(s_error.isEmpty()) << "tdbfwalk.pas did not build (is fp-units-db installed?): "
                                       << s_error.toStdString();
    }

    static std::vector<uint32_t> walk(const QString& table, const QString& tag) {
        QProcess p;
        p.start(s_walker, {table, tag});
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "tdbfwalk did not finish on tag " << tag.toStdString();
            return {};
        }
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        std::vector<uint32_t> order;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty())
                order.push_back(line.trimmed().toUInt());
        }
        return order;
    }

    // The live rows in the engine's order of `tag`.
    static std::vector<uint32_t> engineOrder(dbf::Table& t, const QString& tag) {
        t.setActiveTag(tag);
        std::vector<uint32_t> order;
        for (t.first(); !t.eof(); t.next())
            order.push_back(t.recNo());
        return order;
    }

    // TDbf visits every live row of each tag in the engine's order (the table closed while it reads).
    static void expectWalksAsTheEngine(const QString& path, const QStringList& tags, size_t rows) {
        std::vector<std::vector<uint32_t>> expected;
        {
            auto t = dbf::Table::open(path);
            for (const QString& tag : tags)
                expected.push_back(engineOrder(*t, tag));
        }
        for (qsizetype i = 0; i < tags.size(); ++i) {
            SCOPED_TRACE(tags[i].toStdString());
            ASSERT_EQ(expected[size_t(i)].size(), rows);
            EXPECT_EQ(walk(path, tags[i]), expected[size_t(i)]);
        }
    }

    static inline testsupport::TempDir* s_dir = nullptr;
    static inline QString s_walker;
    static inline QString s_error;
};

// Numeric (fractions, negatives, whole numbers) and character tags, with a single leaf (the fund's
// contract table has five rows) and with branches, rows stored out of key order, duplicate keys and a
// deleted row. The file holds a date tag too, which TDbf must pass over when it opens the table, but it
// is not walked: TDbf compares date keys with its numeric (BCD) key comparison, which does not order
// 8-byte Julian doubles, and hangs selecting such a tag (docs/mdx-format.md).
TEST_F(TdbfWalk, WalksNumericAndCharacterTagsInOurOrder) {
    for (const int rows : {5, 85, 700}) {
        SCOPED_TRACE(rows);
        testsupport::TempDir dir;
        const QString path = dir.file(QStringLiteral("Szerz.dbf"));
        {
            auto t = dbf::Table::create(path, {C("NEV", 12), D("SZKEZD"), N("ALAPDIJ", 10, 2), N("DB", 5)});
            std::mt19937 random{uint32_t(rows)};
            for (int i = 0; i < rows; ++i) {
                const QDate date = QDate(2000, 1, 1).addDays(int(random() % 9000));
                const double fee = double(int(random() % 2000000) - 1000000) / 100;
                t->appendRow({QStringLiteral("Név %1").arg(uint32_t(random() % 1000)), date, fee, int(random() % 300)});
            }
            t->addTags({{QStringLiteral("SZERZ1"), QStringLiteral("szkezd")},
                        {QStringLiteral("SZERZ2"), QStringLiteral("alapdij")},
                        {QStringLiteral("SZERZ3"), QStringLiteral("db")},
                        {QStringLiteral("SZERZ4"), QStringLiteral("nev")}});
            t->first();
            t->next();
            t->remove();
        }
        expectWalksAsTheEngine(path, {QStringLiteral("SZERZ2"), QStringLiteral("SZERZ3"), QStringLiteral("SZERZ4")},
                               size_t(rows - 1));
    }
}

// The same after the file was changed in place: nodes split by rows added and keys changed, leaves
// emptied by many keys moving to one end, branches merged.
TEST_F(TdbfWalk, WalksTagsChangedInPlace) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("Szerz.dbf"));
    const QByteArray before = [&] {
        auto t = dbf::Table::create(path, {C("NEV", 60), N("ALAPDIJ", 10, 2)});
        std::mt19937 random{7};
        const auto row = [&] {
            return std::vector<QVariant>{QStringLiteral("Név %1").arg(uint32_t(random() % 1000)),
                                         double(int(random() % 2000000) - 1000000) / 100};
        };
        for (int i = 0; i < 400; ++i)
            t->insertRecord(row());
        t->addTags(
            {{QStringLiteral("SZERZ2"), QStringLiteral("alapdij")}, {QStringLiteral("SZERZ4"), QStringLiteral("nev")}});
        QFile f(dir.file(QStringLiteral("Szerz.mdx")));
        f.open(QIODevice::ReadOnly);
        const QByteArray written = f.readAll();
        for (int i = 0; i < 200; ++i)
            t->insertRecord(row());
        for (int i = 0; i < 150; ++i) {
            const uint32_t r = 1 + uint32_t(random() % t->recordCount());
            t->updateRecord(r, {{0, row()[0]}, {1, row()[1]}});
        }
        dbf::Transaction tx({t.get()});
        for (uint32_t r = 100; r < 300; ++r)
            t->updateRecord(r, {{0, QStringLiteral("Zz")}, {1, 99999.0}});
        tx.commit();
        return written;
    }();
    {
        QFile f(dir.file(QStringLiteral("Szerz.mdx")));
        f.open(QIODevice::ReadOnly);
        ASSERT_NE(f.readAll(), before); // changed in place, not left as written
    }
    expectWalksAsTheEngine(path, {QStringLiteral("SZERZ2"), QStringLiteral("SZERZ4")}, 600);
}

} // namespace
