/*
 * Tests the sheet logic's stand-alone checks and calculations, without a database. They cover
 * parsing whole numbers, limits on visit counts, which activity codes may stand alone, the
 * ordered-visit, closing-date and self-care validators, and the capacity frames of different
 * periods with their rounding. Tests whose checks report messages use the Plain fixture, which
 * installs a ScriptedMessenger for the test's lifetime. Table-driven cases clear the messages
 * before each case, so the expected list covers that case alone.
 */
#include "common/messages.h"
#include "sheetlogic/kapacitas.h"
#include "sheetlogic/lapadat.h"
#include "sheetlogic/oldal2.h"
#include "sheetlogic/oldal3.h"
#include "support/printing.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Decodes as UTF-8 so that accented literals compare equal to the texts the code reports.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Members are built in declaration order, so messages exists before installed takes it and
// outlives it on destruction.
class Plain : public ::testing::Test {
protected:
    ui::ScriptedMessenger messages;
    ui::Installed<ui::Messenger> installed{messages};
};

// Only plain decimal digits are accepted, and surrounding spaces are allowed. A sign, a decimal
// point, an inner space, an exponent, an empty text and non-Latin digits all give no value.
TEST(Egesz, DigitsOnly) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {{"5", 5},
                 {" 14 ", 14},
                 {"00", 0},
                 {"-9", std::nullopt},
                 {"+3", std::nullopt},
                 {"1.5", std::nullopt},
                 {"", std::nullopt},
                 {"1 2", std::nullopt},
                 {"1e3", std::nullopt},
                 {"١٢", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(lapadat::egesz(s(c.text)), c.value) << c.text;
}

// Read as done plus new, checked against the cap of 14 and against the ordered count. 10+5=15
// fails the cap; 9+5=14 passes with 14 ordered but fails with 13 ordered.
TEST(Vizitell, FourteenAndOrderedVisits) {
    EXPECT_FALSE(oldal3::vizitell(10, 14, 5)); // 15 > 14
    EXPECT_TRUE(oldal3::vizitell(9, 14, 5));
    EXPECT_FALSE(oldal3::vizitell(9, 13, 5)); // over the ordered visits
    EXPECT_TRUE(oldal3::vizitell(0, 1, 0));
}

// A lone 3, 8 or 9, a code beginning with a letter, and blank text are all rejected. The same
// digits followed by a letter pass, even with a leading space as in " 8c".
TEST(Fotevell, CodesThatCannotStandAlone) {
    for (const char* bad : {"3", "8", "9", "a1", " ", ""})
        EXPECT_FALSE(oldal3::fotevell(s(bad))) << bad;
    for (const char* good : {"3a", "1", "11", "9b", " 8c"})
        EXPECT_TRUE(oldal3::fotevell(s(good))) << good;
}

// A null message means the text passes with nothing reported; a failure reports exactly one
// message. An ordered count of 0 fails, but an accounted count of 0 passes.
TEST_F(Plain, VizszamellLimitsAndNumbers) {
    using oldal2::Vizit;
    const struct {
        const char* text;
        Vizit kind;
        const char* message; // nullptr: passes
    } cases[] = {
        {"14", Vizit::Rendelt, nullptr},
        {"15", Vizit::Rendelt, "Az elrendelt vizitszám nem lehet több 14-nél és nem lehet 0!"},
        {"0", Vizit::Rendelt, "Az elrendelt vizitszám nem lehet több 14-nél és nem lehet 0!"},
        {"14", Vizit::Elszamolt, nullptr},
        {"0", Vizit::Elszamolt, nullptr},
        {"15", Vizit::Elszamolt, "Az eddig elszámolt vizitszám nem lehet több 14-nél!"},
        {"-9", Vizit::Elszamolt, "Csak szám írható a mezőbe!"},
        {"", Vizit::Rendelt, "Csak szám írható a mezőbe!"},
    };
    for (const auto& c : cases) {
        messages.clear();
        EXPECT_EQ(oldal2::vizszamell(s(c.text), c.kind), c.message == nullptr) << c.text;
        EXPECT_EQ(messages.texts(), c.message ? QStringList{s(c.message)} : QStringList{}) << c.text;
    }
}

// The blank date mask means no closing date and passes. Both bounds are inclusive: the start of
// care, 2024.03.02, and the period's last day, 2024.03.31. A day that does not exist reports an
// invalid date instead.
TEST_F(Plain, Lezarell1) {
    const QString before = s("Nem lehet a lezárás dátuma kisebb, mint a szakápolásba vétel dátuma!");
    const QString after = s("Nem lehet a lezárás dátuma nagyobb a jelentési időszak végénél!");
    const struct {
        const char* closing;
        QStringList messages;
    } cases[] = {
        {"    .  .  ", {}},       {"2024.03.02", {}}, // the start of care itself
        {"2024.03.31", {}},       {"2024.04.01", {after}},
        {"2024.03.01", {before}}, {"2024.02.30", {s("Érvénytelen dátum!")}},
    };
    for (const auto& c : cases) {
        messages.clear();
        EXPECT_EQ(oldal2::lezarell1(s(c.closing), s("2024.03.02"), s("2024.03")), c.messages.isEmpty()) << c.closing;
        EXPECT_EQ(messages.texts(), c.messages) << c.closing;
    }
}

// Messages are not cleared between these calls, so both failures add to the list in call order.
TEST_F(Plain, Onkepell) {
    EXPECT_FALSE(oldal2::onkepell(-1, 0));
    EXPECT_TRUE(oldal2::onkepell(lapadat::kOnellato, 0));
    EXPECT_FALSE(oldal2::onkepell(lapadat::kOnellato, 9));
    EXPECT_TRUE(oldal2::onkepell(0, 9));
    EXPECT_EQ(messages.texts(),
              (QStringList{s("Az önellátó képességet ki kell tölteni!"), s("Hibás az önellátó képesség!")}));
}

TEST(Keret, FramesOfTheThreePeriods) {
    const struct {
        const char* period;
        double nursing, special;
        double akeret, ikeret;
        long long keret;
    } cases[] = {
        {"2011.12", 20, 20, 55, 44, 99},  {"2011.12", 40, 10, 110, 22, 132}, {"2012.01", 50, 0, 165, 0, 165},
        {"2021.03", 30, 10, 99, 33, 132}, {"2021.04", 30, 10, 132, 44, 176}, {"2015.06", 20, 0, 66, 0, 66},
        {"2015.06", 5, 0, 16.5, 0, 17},  // half away from zero
        {"2011.12", 1, 1, 2.75, 2.2, 5}, // 4.95 rounds up
        {"2015.06", 0.5, 0, 1.65, 0, 2},
    };
    for (const auto& c : cases) {
        const kapacitas::Keret k = kapacitas::keret(s(c.period), c.nursing, c.special);
        EXPECT_DOUBLE_EQ(k.akeret, c.akeret) << c.period << " " << c.nursing;
        EXPECT_DOUBLE_EQ(k.ikeret, c.ikeret) << c.period << " " << c.nursing;
        EXPECT_EQ(k.keret, c.keret) << c.period << " " << c.nursing;
    }
    // -2.5 rounds away from zero to -3. 1.005 must give 1.01 even though the nearest double lies
    // just below 1.005.
    EXPECT_DOUBLE_EQ(kapacitas::kerekit(-2.5, 0), -3);
    EXPECT_DOUBLE_EQ(kapacitas::kerekit(1.005, 2), 1.01);
}

} // namespace
