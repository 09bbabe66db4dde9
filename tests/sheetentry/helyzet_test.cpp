#include "sheetentry/helyzet.h"

#include <gtest/gtest.h>

namespace {

using helyzet::Chooser;

TEST(Helyzet, ChoosersOpenBesideTheirCaller) {
    const QRect form(100, 40, 801, 603); // odd sizes show the integer division
    const QSize dialog(300, 200);
    const struct {
        Chooser chooser;
        QPoint at;
    } cases[] = {
        {Chooser::BetegvalForm, {601, 40 + 150}}, {Chooser::TelepvalForm, {601, 40 + 201}},
        {Chooser::Bnoval, {601, 40 + 301}},       {Chooser::Orvval, {601, 40 + 201}},
        {Chooser::Apolf, {901, 40 + 301}},        {Chooser::Valasz, {601, 40 + 206}},
        {Chooser::Tevki, {601, 40 + 306}},        {Chooser::TelepvalBeteg, {901, 40 + 201}},
        {Chooser::BetegvalTaj, {100 - 160, 643}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(helyzet::place(c.chooser, form, dialog), c.at) << static_cast<int>(c.chooser);
}

// A chooser beside a window near the screen's edge is moved back onto the screen, no further than needed.
TEST(Helyzet, ChoosersStayWhollyOnTheScreen) {
    const QRect screen(0, 0, 1024, 740); // 1024x768 less a panel
    const QSize dialog(440, 500);
    const struct {
        QPoint at;
        QPoint want;
    } cases[] = {
        {{100, 100}, {100, 100}}, {{700, 100}, {584, 100}}, {{100, 600}, {100, 240}},
        {{900, 700}, {584, 240}}, {{-50, -20}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(helyzet::fit(c.at, dialog, screen), c.want) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(helyzet::fit({300, 300}, QSize(1200, 900), screen), QPoint(0, 0)) << "larger than the screen";
}

} // namespace
