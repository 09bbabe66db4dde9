/*
 * Tests maradvany::kesz and maradvany::torol directly on a temporary MARADV table built from the
 * catalogue definition. The table holds one 1111 row for 2024.03 as its current record. kesz takes
 * the table, the provider code, a modify flag, the period and the amount text. It returns Stay
 * when the entry must remain open, Saved after a post, and Declined when the save question is
 * answered no. Its messages go to the installed ScriptedMessenger, whose queued answers reply to
 * each confirmation in turn.
 */
#include "common/messages.h"
#include "data/catalogue.h"
#include "dbf/durable.h"
#include "dbf/table.h"
#include "masterdata/maradvanyrules.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace {

using maradvany::Outcome;

// MARADV with a remainder for 2024.03 (current row after setup).
class MaradvanyRulesTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    ui::ScriptedMessenger messages;
    ui::Installed<ui::Messenger> installed{messages};
    std::unique_ptr<dbf::Table> maradv;

    void SetUp() override {
        const auto& def = catalogue::get(QStringLiteral("MARADV"));
        maradv = dbf::Table::create(dir.file(def.fileName), def.fields);
        maradv->appendRow({QStringLiteral("1111"), QStringLiteral("2024.03"), 5000});
        maradv->first();
    }

    // Reads every record by number from 1 to recordCount and skips those marked deleted. The
    // result therefore depends on neither the current record nor any active tag.
    QStringList rows() {
        QStringList out;
        for (uint32_t r = 1; r <= maradv->recordCount(); ++r) {
            const auto rec = maradv->record(r);
            if (!rec.deleted())
                out << QStringLiteral("%1 %2 %3")
                           .arg(rec.text(0).trimmed(), rec.text(1).trimmed(), rec.value(2).toString());
        }
        return out;
    }
};

TEST_F(MaradvanyRulesTest, AmountRules) {
    // Each refused input returns Stay with exactly one warning and asks no question. The inputs
    // are an empty or blank field, an amount with a letter or a decimal point, and zero or a
    // negative amount, which share the zero message.
    const struct {
        const char* mido;
        const char* mft;
        const char* message;
    } refused[] = {
        {"2024.04", "", "Az maradvány adatait ki kell tölteni!"},
        {"", "100", "Az maradvány adatait ki kell tölteni!"},
        {"2024.04", "  ", "Az maradvány adatait ki kell tölteni!"},
        {"2024.04", "12a", "A Ft csak szám lehet!"},
        {"2024.04", "1.5", "A Ft csak szám lehet!"},
        {"2024.04", "0", "A Ft nem lehet 0!"},
        {"2024.04", "-300", "A Ft nem lehet 0!"},
    };
    for (const auto& c : refused) {
        // The messages are cleared so each case is checked against its own single warning.
        messages.clear();
        EXPECT_EQ(maradvany::kesz(*maradv, QStringLiteral("9876"), false, QString::fromLatin1(c.mido),
                                  QString::fromLatin1(c.mft)),
                  Outcome::Stay)
            << c.mft;
        EXPECT_EQ(messages.messages(), std::vector<ui::Message>({{ui::Kind::Warning, QString::fromUtf8(c.message)}}))
            << c.mido << "/" << c.mft;
    }
    // None of the refused inputs changes the table.
    EXPECT_EQ(rows(), QStringList({QStringLiteral("1111 2024.03 5000")}));
}

TEST_F(MaradvanyRulesTest, AddsOnePerPeriodAndModifiesOnlyTheAmount) {
    const ui::Message question{ui::Kind::Confirmation, QStringLiteral("Elmenti a maradvány adatait ?")};
    // The four answers are used in order. Yes saves 2024.04. Yes goes to the 2024.03 attempt,
    // which is then refused as a duplicate. No makes 2024.05 Declined. Yes saves the modification.
    // pendingAnswers of 0 at the end shows each one was used.
    messages.answer({true, true, false, true});
    EXPECT_EQ(maradvany::kesz(*maradv, QStringLiteral("9876"), false, QStringLiteral("2024.04"), QStringLiteral("250")),
              Outcome::Saved);
    EXPECT_EQ(maradvany::kesz(*maradv, QStringLiteral("9876"), false, QStringLiteral("2024.03"), QStringLiteral("1")),
              Outcome::Stay);
    EXPECT_EQ(messages.messages().back(),
              (ui::Message{ui::Kind::Warning, QStringLiteral("Adott időszakra már létezik maradvány!")}));
    EXPECT_EQ(maradvany::kesz(*maradv, QStringLiteral("9876"), false, QStringLiteral("2024.05"), QStringLiteral("1")),
              Outcome::Declined);

    // Modify works on the current record, so the 2024.03 row is located first. The amount 5000
    // becomes 777 and the code becomes 9876, while the period stays.
    ASSERT_TRUE(maradv->locate(QStringLiteral("MIDOSZAK"), {QStringLiteral("2024.03")}));
    EXPECT_EQ(maradvany::kesz(*maradv, QStringLiteral("9876"), true, QStringLiteral("2024.03"), QStringLiteral("777")),
              Outcome::Saved);
    EXPECT_EQ(rows(), QStringList({QStringLiteral("9876 2024.03 777"), QStringLiteral("9876 2024.04 250")}));
    EXPECT_EQ(messages.messages().front(), question);
    EXPECT_EQ(messages.pendingAnswers(), 0u);
}

// A post the disk refuses is reported, leaves the panel open and the table as it was; a retry then saves.
TEST_F(MaradvanyRulesTest, FailedPostIsReportedAndLosesNothing) {
    namespace faults = dbf::durable::faults;
    // Two yes answers, one for each attempt's save question.
    messages.answer({true, true});
    faults::resetCount();
    // Arms a Fail fault counted from the reset. It is disarmed right after the call, so the retry
    // below writes normally.
    faults::arm(1, faults::Mode::Fail);
    const Outcome failed =
        maradvany::kesz(*maradv, QStringLiteral("9876"), false, QStringLiteral("2024.04"), QStringLiteral("250"));
    faults::disarm();
    EXPECT_EQ(failed, Outcome::Stay);
    // Two messages: the save question, then an error report for the failed write.
    ASSERT_EQ(messages.messages().size(), 2u);
    EXPECT_EQ(messages.messages().back().kind, ui::Kind::Error);
    // The table is back in Browse state and holds only the original row. The retry therefore
    // appends the same entry as a first attempt would.
    EXPECT_EQ(maradv->state(), dbf::Table::State::Browse);
    EXPECT_EQ(rows(), QStringList({QStringLiteral("1111 2024.03 5000")}));

    EXPECT_EQ(maradvany::kesz(*maradv, QStringLiteral("9876"), false, QStringLiteral("2024.04"), QStringLiteral("250")),
              Outcome::Saved);
    EXPECT_EQ(rows(), QStringList({QStringLiteral("1111 2024.03 5000"), QStringLiteral("9876 2024.04 250")}));
}

TEST_F(MaradvanyRulesTest, DeleteAsksPacksAndIgnoresAnEmptyTable) {
    // The first answer, no, keeps the row. The second, yes, deletes it, and a count of 0 shows the
    // file was packed. On an empty table torol returns false without asking anything.
    messages.answer({false, true});
    EXPECT_FALSE(maradvany::torol(*maradv));
    EXPECT_EQ(maradv->recordCount(), 1u);
    EXPECT_TRUE(maradvany::torol(*maradv));
    EXPECT_EQ(maradv->recordCount(), 0u); // packed
    messages.clear();
    EXPECT_FALSE(maradvany::torol(*maradv));
    EXPECT_TRUE(messages.messages().empty());
}

} // namespace
