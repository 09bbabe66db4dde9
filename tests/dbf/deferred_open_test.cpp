// A large table's open leaves its live-row count and its tags' orders for their first use, or for the
// engine's worker thread to make ready meanwhile. Whatever comes first must see the table exactly as an open
// that did everything at once, and the index file must stay current.
#include "dbf/error.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "support/bytes.h"
#include "support/mdxcheck.h"
#include "support/tempdir.h"

#include <QDate>
#include <QFile>
#include <QtDebug>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using dbf::Table;

// Every open of the test leaves the work for later (or does it at once), and the default comes back after.
class DeferFrom {
public:
    explicit DeferFrom(uint32_t rows) { Table::setDeferredOpenFrom(rows); }
    ~DeferFrom() { Table::setDeferredOpenFrom(20000); }
};

class DeferredOpen : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString dbf = dir.file("LAPB.DBF");
    QString mdx = dir.file("LAPB.MDX");

    static std::vector<QVariant> row(int n) {
        return {QStringLiteral("Sor %1").arg((n * 37) % 211, 3, 10, QLatin1Char('0')), double(n % 17),
                QDate(2001, 1, 1).addDays((n * 13) % 500)};
    }
    void create(int rows) {
        DeferFrom never(UINT32_MAX);
        auto t = testsupport::createDeepTagTable(dbf, rows, row);
        for (uint32_t r = 5; r <= uint32_t(rows); r += 7)
            t->deleteRecord(r);
    }
    // What a caller can see of the table: its counts, every tag's order and a seek.
    static std::string seen(Table& t) {
        std::string out = std::to_string(t.recordCount()) + "/" + std::to_string(t.liveCount());
        for (const char* tag : {"NEV", "SZAM", "DATUM"}) {
            t.setActiveTag(QString::fromLatin1(tag));
            out += std::string(" ") + tag + ":";
            for (t.first(); !t.eof(); t.next())
                out += std::to_string(t.recNo()) + ",";
        }
        t.setActiveTag(QString());
        for (const uint32_t r : t.seekAll(QStringLiteral("NEV"), "Sor 03"))
            out += " " + std::to_string(r);
        return out;
    }
};

TEST_F(DeferredOpen, AnyFirstUseSeesTheTableAsAWholeOpenDoes) {
    const struct {
        const char* what;
        std::function<void(Table&)> use;
    } uses[] = {
        {"the live count", [](Table& t) { t.liveCount(); }},
        {"a seek", [](Table& t) { t.seekFirst(QStringLiteral("NEV"), "Sor 1"); }},
        {"a walk in a tag's order",
         [](Table& t) {
             t.setActiveTag(QStringLiteral("DATUM"));
             t.last();
             t.positionOf(t.recNo());
         }},
        {"whether it is empty", [](Table& t) { t.isEmpty(); }},
        {"an edit that moves a key",
         [](Table& t) {
             t.updateRecord(3, {{0, QStringLiteral("Aaa")}});
         }},
        {"an edit through the cursor",
         [](Table& t) {
             t.first();
             t.setValue(u"SZAM", 99.0);
             t.post();
         }},
        {"a new row", [](Table& t) { t.insertRecord(row(1000)); }},
        {"a delete", [](Table& t) { t.deleteRecord(10); }},
        {"a transaction rolled back",
         [](Table& t) {
             dbf::Transaction tx({&t});
             t.insertRecord(row(2000));
         }},
        {"a pack", [](Table& t) { t.pack(); }},
        {"a tag added", [](Table& t) { t.addTag(QStringLiteral("NEV2"), QStringLiteral("UPPER(NEV)")); }},
    };
    for (const auto& u : uses) {
        SCOPED_TRACE(u.what);
        create(300);
        std::string whole;
        {
            DeferFrom never(UINT32_MAX);
            auto t = Table::open(dbf);
            u.use(*t);
            whole = seen(*t);
        }
        create(300);
        DeferFrom always(0);
        auto t = Table::open(dbf);
        u.use(*t);
        EXPECT_EQ(seen(*t), whole);
        EXPECT_EQ(testsupport::indexFileDisagreement(*t, mdx), "");
    }
}

TEST_F(DeferredOpen, TheWorkerMakesTheTagsReadyWhileTheRowsAreRead) {
    create(400);
    std::string whole;
    {
        DeferFrom never(UINT32_MAX);
        whole = seen(*Table::open(dbf));
    }
    DeferFrom always(0);
    for (int round = 0; round < 20; ++round) {
        {
            // Closed before, during or after the worker's turn: nothing is waited for in vain.
            auto early = Table::open(dbf);
            early->prepareInBackground();
        }
        auto t = Table::open(dbf);
        t->prepareInBackground();
        // Rows are read while the worker computes the keys from them.
        uint32_t live = 0;
        for (uint32_t r = 1; r <= t->recordCount(); ++r)
            live += !t->record(r).deleted();
        EXPECT_EQ(seen(*t), whole);
        EXPECT_EQ(live, t->liveCount());
    }
}

TEST_F(DeferredOpen, AnOrderTheRowsContradictIsBuiltAgainAtFirstUse) {
    create(300);
    // Another program edits a key in place on the table's own day, keeping its count and length: the stamp
    // still names the file, only the order check can tell.
    QByteArray rows = testsupport::readFile(dbf);
    const qsizetype at = rows.indexOf("Sor 000");
    ASSERT_GT(at, 0);
    rows.replace(at, 7, "Zzz 000");
    testsupport::writeFile(dbf, rows);
    DeferFrom always(0);
    auto t = Table::open(dbf);
    t->setActiveTag(QStringLiteral("NEV"));
    t->last();
    EXPECT_EQ(t->text(u"NEV"), QStringLiteral("Zzz 000"));
    EXPECT_EQ(testsupport::indexFileDisagreement(*t, mdx), "");
}

} // namespace

namespace {

// An index file cut by another program while the table is open: whatever the engine then says is in
// Hungarian and says what happened, not the stale errno of some earlier call ("No such file or directory").
TEST_F(DeferredOpen, AnIndexFileCutWhileOpenIsNamedAsShort) {
    create(3000);
    DeferFrom never(UINT32_MAX);
    auto t = Table::open(dbf);
    ASSERT_TRUE(QFile::resize(mdx, 1536));
    QStringList messages;
    for (const std::function<void()>& use :
         std::vector<std::function<void()>>{[&] {
                                                t->updateRecord(1, {{0, QStringLiteral("Sor 999")}});
                                            },
                                            [&] { t->insertRecord(row(5000)); }}) {
        try {
            use();
        } catch (const dbf::Error& e) {
            messages << e.message();
        }
    }
    ASSERT_FALSE(messages.isEmpty());
    for (const QString& m : messages) {
        EXPECT_TRUE(m.contains(QStringLiteral("rövidebb a vártnál"))) << m.toStdString();
        EXPECT_FALSE(m.contains(QStringLiteral("No such"))) << m.toStdString();
    }
}

} // namespace
