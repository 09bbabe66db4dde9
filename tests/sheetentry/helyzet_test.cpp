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

} // namespace
