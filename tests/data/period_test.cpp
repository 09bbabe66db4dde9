/*
 * Tests period handling: period::bounds for the first and last day of a period, and period::choose
 * validating a typed period and asking before it takes a closed one. It also tests
 * period::zarasell bringing ZARAS close records in line with sent LAP sheets, and
 * period::gotoLastClose. Before each test PeriodTest creates ZARAS and LAP with their catalogue
 * tags, fixes today through appclock::FixedToday and sets a current period on the Context, so each
 * test can see what choose changes and what it keeps. Messages go to a ScriptedMessenger whose
 * scripted answers are the replies to its questions.
 */
#include "common/clock.h"
#include "common/messages.h"
#include "data/catalogue.h"
#include "data/context.h"
#include "data/period.h"
#include "dbf/table.h"
#include "sql/database.h"
#include "support/bytes.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Bounds holds the first and last day both as yyyy.MM.dd and dd.MM.yyyy; February 2024 ends on the
// 29th and February 2023 on the 28th, and month 13 gives an empty Bounds.
TEST(PeriodBounds, FirstAndLastDayInBothForms) {
    EXPECT_EQ(period::bounds(QStringLiteral("2024.02")),
              (period::Bounds{QStringLiteral("2024.02.01"), QStringLiteral("2024.02.29"), QStringLiteral("01.02.2024"),
                              QStringLiteral("29.02.2024")}));
    EXPECT_EQ(period::bounds(QStringLiteral("2023.02")).IDOSZAK2, QStringLiteral("2023.02.28"));
    EXPECT_EQ(period::bounds(QStringLiteral("1999.12")).IDOSZL2, QStringLiteral("31.12.1999"));
    EXPECT_EQ(period::bounds(QStringLiteral("2024.13")), period::Bounds{});
}

// A Data directory with ZARAS and LAP, "today" 2024.06.15, and a current period chosen earlier.
class PeriodTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    ui::ScriptedMessenger messages;
    ui::Installed<ui::Messenger> installed{messages};
    appclock::FixedToday today{QDate(2024, 6, 15)};
    sql::Database db{dir.path()};
    // The context the period functions read and update; SetUp points it at db.
    Context ctx;

    // ZARAS and LAP are created empty with every catalogue tag, then 2024.01 becomes current with
    // zarnez set, the state the refused-period test expects to be kept.
    void SetUp() override {
        for (const char* name : {"ZARAS", "LAP"}) {
            const auto& def = catalogue::get(QString::fromLatin1(name));
            dbf::Table& t = db.create(def.fileName, def.fields);
            for (const auto& tag : def.tags)
                t.addTag(tag.name, tag.expression);
        }
        ctx.db = &db;
        period::setCurrent(ctx, QStringLiteral("2024.01"), true);
    }

    dbf::Table& zaras() { return db.table(QStringLiteral("zaras")); }

    // Appends a close record of period, close date and sheet count; an invalid date is stored as
    // null, which marks the period as open.
    void closeRecord(const char* period, QDate closed, int sheets = 1) {
        zaras().insertRecord({QString::fromLatin1(period), closed.isValid() ? QVariant(closed) : QVariant(), sheets});
    }

    void sheet(const char* period, const char* elkuldve, int count = 1) {
        // The serial is static and shared by every call in the process, so each sheet gets a new
        // SORSZ; the first is 00001, zero-padded to five digits by arg.
        static int serial = 0;
        for (int i = 0; i < count; ++i) {
            dbf::Table& lap = db.table(QStringLiteral("lap"));
            lap.append();
            lap.setValue(u"IDOSZAK", QString::fromLatin1(period));
            lap.setValue(u"SORSZ", QStringLiteral("%1").arg(++serial, 5, 10, QLatin1Char('0')));
            lap.setValue(u"ELKULDVE", QString::fromLatin1(elkuldve));
            lap.post();
        }
    }

    // Live close records as "IDOSZAK ZARAS LAPOKSZ", in record order.
    std::vector<QString> closeRecords() {
        std::vector<QString> out;
        dbf::Table& t = zaras();
        // Walks every record number and skips deleted ones, so the list shows only live records
        // even before a pack.
        for (uint32_t r = 1; r <= t.recordCount(); ++r) {
            const dbf::RecordView rec = t.record(r);
            if (!rec.deleted())
                out.push_back(rec.text(0) + u' ' + rec.date(1).toString(QStringLiteral("yyyy.MM.dd")) + u' ' +
                              rec.text(2));
        }
        return out;
    }
};

TEST_F(PeriodTest, RefusedPeriodsShowTheValidatorsMessagesAndChangeNothing) {
    const struct {
        const char* typed;
        std::vector<const char*> messages;
    } cases[] = {
        {"1999.05", {"Nem adhat meg 1999.06 előtti időszakot!"}},
        {"2024.07", {"Nem adhat meg előre időszakot!"}},
        {"2023.13", {"Érvénytelen időszak!!"}},
    };
    for (const auto& c : cases) {
        messages.clear();
        // Each refused entry returns Invalid and shows exactly its own error, while 2024.01 with
        // zarnez set stays current.
        EXPECT_EQ(period::choose(ctx, QString::fromUtf8(c.typed)), period::Choice::Invalid) << c.typed;
        std::vector<ui::Message> expected;
        for (const char* m : c.messages)
            expected.push_back({ui::Kind::Error, QString::fromUtf8(m)});
        EXPECT_EQ(messages.messages(), expected) << c.typed;
        EXPECT_EQ(ctx.mIdoszak, QStringLiteral("2024.01"));
        EXPECT_TRUE(ctx.zarnez);
    }
}

TEST_F(PeriodTest, OpenPeriodsAreTakenWithoutAQuestion) {
    closeRecord("2024.05", {}); // a record without close date is an open period
    // 1999.05 is refused above while 1999.06 is taken here, 2024.06 is today's month, and 2024.05
    // has a record without a close date; none of them asks anything.
    for (const char* typed : {"2024.05", "2024.06", "1999.06"}) {
        // zarnez is set before each choice, so the test sees choose clear it.
        ctx.zarnez = true;
        EXPECT_EQ(period::choose(ctx, QString::fromLatin1(typed)), period::Choice::Open) << typed;
        EXPECT_EQ(ctx.mIdoszak, QString::fromLatin1(typed));
        EXPECT_FALSE(ctx.zarnez);
    }
    EXPECT_TRUE(messages.messages().empty());
    // The bounds left in ctx belong to the last period chosen, 1999.06.
    EXPECT_EQ(ctx.IDOSZAK1, QStringLiteral("1999.06.01"));
    EXPECT_EQ(ctx.IDOSZAK2, QStringLiteral("1999.06.30"));
    EXPECT_EQ(ctx.IDOSZL1, QStringLiteral("01.06.1999"));
    EXPECT_EQ(ctx.IDOSZL2, QStringLiteral("30.06.1999"));
}

TEST_F(PeriodTest, ClosedPeriodAsksAndIgenSetsZarnezWhileNemKeepsEverything) {
    closeRecord("2024.04", QDate(2024, 5, 5));
    // The current period becomes 2024.05 with zarnez clear, so the test can see that a declined
    // question leaves both.
    period::setCurrent(ctx, QStringLiteral("2024.05"), false);
    const ui::Message question{ui::Kind::Confirmation, QStringLiteral("Lezárt időszak! Mégis ezzel akar foglalkozni?")};

    // The messenger answers the next confirmation with no.
    messages.answer(false);
    EXPECT_EQ(period::choose(ctx, QStringLiteral("2024.04")), period::Choice::Declined);
    EXPECT_EQ(ctx.mIdoszak, QStringLiteral("2024.05"));
    EXPECT_FALSE(ctx.zarnez);
    EXPECT_EQ(ctx.IDOSZAK2, QStringLiteral("2024.05.31"));

    // Answered yes, the closed period becomes current with zarnez set, and its bounds end on
    // 2024.04.30.
    messages.answer(true);
    EXPECT_EQ(period::choose(ctx, QStringLiteral("2024.04")), period::Choice::Closed);
    EXPECT_EQ(ctx.mIdoszak, QStringLiteral("2024.04"));
    EXPECT_TRUE(ctx.zarnez);
    EXPECT_EQ(ctx.IDOSZAK2, QStringLiteral("2024.04.30"));
    EXPECT_EQ(messages.messages(), (std::vector<ui::Message>{question, question}));
}

TEST_F(PeriodTest, ZarasellBringsCloseRecordsInLineWithSentSheets) {
    sheet("2023.11", "2023.11");    // seven months ago: outside the check
    sheet("2023.12", "2023.12", 2); // has a record closed two months later: moved back
    closeRecord("2023.12", QDate(2024, 2, 20), 2);
    sheet("2024.01", "2024.01"); // record one month later: left
    closeRecord("2024.01", QDate(2024, 2, 28), 1);
    sheet("2024.03", "2024.03", 3); // no record: created with the count of sent sheets
    sheet("2024.03", "YY");         // changes waiting to be sent and unsent sheets are not counted
    sheet("2024.03", "");
    closeRecord("2024.04", QDate(2024, 5, 5), 9); // the month after the last sent period: removed
    sheet("2024.06", "2024.06");                  // this month: outside the check

    // The expected records date each close to the 5th of the month after its period: 2023.12 moves
    // from 2024.02.20 to 2024.01.05, and the new 2024.03 record gets 2024.04.05 and counts the
    // three sheets sent as 2024.03.
    EXPECT_TRUE(period::zarasell(db, appclock::today()));
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(closeRecords(),
              (std::vector<QString>{QStringLiteral("2023.12 2024.01.05 2"), QStringLiteral("2024.01 2024.02.28 1"),
                                    QStringLiteral("2024.03 2024.04.05 3")}));
    EXPECT_EQ(zaras().recordCount(), zaras().liveCount()) << "ZARAS must be packed";
}

TEST_F(PeriodTest, ZarasellWithNothingSentChangesNothing) {
    sheet("2023.11", "2023.11");
    sheet("2024.05", "");
    sheet("2024.04", "YY");
    // The 2024.04 record keeps its 2024.08.05 date, because no sheet inside the checked months has
    // been sent.
    closeRecord("2024.04", QDate(2024, 8, 5));
    closeRecord("2023.12", QDate(2024, 1, 5));
    const QByteArray before = testsupport::readFile(dir.file("Zaras.dbf"));
    EXPECT_TRUE(period::zarasell(db, appclock::today()));
    // The file is compared byte for byte, so zarasell must neither rewrite nor pack ZARAS when
    // nothing changes.
    EXPECT_EQ(testsupport::readFile(dir.file("Zaras.dbf")), before);
}

TEST_F(PeriodTest, ZarasellReportsAFailedQuery) {
    // LAP is closed and its file removed, so the query over the sheets cannot run.
    db.close(QStringLiteral("lap"));
    ASSERT_TRUE(QFile::remove(dir.file("Lap.dbf")));
    EXPECT_FALSE(period::zarasell(db, appclock::today()));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Hiba a lefutásban!")});
}

// The start-up check appends close records for older periods, so the last one in the file is not the
// latest; a deleted row does not count.
TEST_F(PeriodTest, LastCloseRecordIsTheGreatestPeriod) {
    dbf::Table& t = zaras();
    // An empty ZARAS has no last record.
    EXPECT_FALSE(period::gotoLastClose(t));
    closeRecord("2024.03", QDate(2024, 4, 5));
    closeRecord("2024.04", QDate(2024, 5, 5));
    // 2023.12 is appended last, so the greatest period, 2024.04, is record 2 and not the last
    // record.
    closeRecord("2023.12", QDate(2024, 1, 5));
    ASSERT_TRUE(period::gotoLastClose(t));
    EXPECT_EQ(t.text(u"IDOSZAK"), QStringLiteral("2024.04"));
    // Deleting record 2 leaves 2024.03 as the greatest live period.
    t.deleteRecord(2);
    ASSERT_TRUE(period::gotoLastClose(t));
    EXPECT_EQ(t.text(u"IDOSZAK"), QStringLiteral("2024.03"));
}

} // namespace
