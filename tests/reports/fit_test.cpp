/*
 * Checks the report font setup and band::fit. band::fit places a text in a box given in
 * millimetres, either shrinking it in steps or wrapping it, and returns its lines, its point size
 * and whether it fits. fonts::load posts a warning through the installed Messenger when a font
 * file is missing. Each result is checked by measuring it again with fonts::width and
 * fonts::lineHeight.
 */
#include "app/widgettest.h"
#include "common/messages.h"
#include "reports/band/fit.h"
#include "reports/band/fonts.h"
#include "support/printing.h"

#include <gtest/gtest.h>

namespace {

using band::Fitted;
using band::Font;
using band::Overflow;
namespace fonts = band::fonts;

class Fitting : public ::testing::Test {
protected:
    // Measuring text needs the application object, so it is created before each test.
    void SetUp() override { widgettest::application(); }
};

// Returns the longest fitted line in millimetres at the fitted point size, or 0 when there are no
// lines.
double widest(const Fitted& f, const Font& font) {
    double w = 0;
    for (const QString& line : f.lines)
        w = std::max(w, fonts::width(font, f.pointSize, line));
    return w;
}

TEST_F(Fitting, TheReportFontIsInstalledAndLoadedFromItsOwnFiles) {
    // tools/install-deps.sh brings it; a machine without it prints in another font and says so.
    const QStringList files = fonts::files();
    // The test stops here when no files are found, because every width below would otherwise be
    // taken from a substitute face.
    ASSERT_FALSE(files.isEmpty()) << "fonts-liberation2 is not installed";
    EXPECT_EQ(fonts::family(), QStringLiteral("Liberation Sans"));
    // Arial's widths: "Születési idő" in 10 pt Arial is 5669/1000 em, 20.0 mm; DejaVu Sans is wider.
    EXPECT_NEAR(fonts::width(Font{}, 10, QStringLiteral("Születési idő")), 20.0, 0.2);

    // Messages sent while installed is alive are collected here, so the check below can confirm
    // that a successful load warns about nothing.
    ui::ScriptedMessenger messages;
    ui::Installed<ui::Messenger> installed(messages);
    EXPECT_EQ(fonts::load(files), QStringLiteral("Liberation Sans"));
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Fitting, AMissingFontIsReportedAndTheNearestOneServes) {
    ui::ScriptedMessenger messages;
    ui::Installed<ui::Messenger> installed(messages);
    // For a path that does not exist, load falls back to another family and reports this exactly
    // once, as a warning carrying missingMessage.
    EXPECT_EQ(fonts::load({QStringLiteral("/nincs/ilyen/LiberationSans-Regular.ttf")}), QStringLiteral("Arial"));
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages().front(), (ui::Message{ui::Kind::Warning, fonts::missingMessage()}));
    EXPECT_TRUE(fonts::missingMessage().contains(QStringLiteral("nem található")));
}

TEST_F(Fitting, ATextThatFitsIsLeftAsItIs) {
    // The box is 30 mm wide and 5 mm high, and the text already fits at the default 10 pt, so
    // nothing changes.
    const Fitted f = band::fit(QStringLiteral("Lakcím"), Font{}, {30, 5}, Overflow::Shrink);
    EXPECT_EQ(f.lines, QStringList{QStringLiteral("Lakcím")});
    EXPECT_EQ(f.pointSize, 10);
    EXPECT_TRUE(f.fits);
    EXPECT_TRUE(band::fit(QString(), Font{}, {1, 1}, Overflow::Shrink).lines.isEmpty());
}

TEST_F(Fitting, AWideTextShrinksToTheLargestStepThatFits) {
    const QString text = QStringLiteral("Születési idő");
    const double natural = fonts::width(Font{}, 10, text);
    // A box at 85% of the natural width, about 17 mm for a 20 mm text, forces at least one shrink
    // step.
    const QSizeF box(natural * 0.85, 5);
    const Fitted f = band::fit(text, Font{}, box, Overflow::Shrink);
    EXPECT_EQ(f.lines, QStringList{text});
    EXPECT_TRUE(f.fits);
    EXPECT_LT(f.pointSize, 10);
    EXPECT_GE(f.pointSize, 10 * band::kShrinkFloor);
    EXPECT_LE(widest(f, Font{}), box.width());
    // The chosen size is the largest step that fits, because one kShrinkStep larger already
    // overflows the box.
    EXPECT_GT(fonts::width(Font{}, f.pointSize + band::kShrinkStep, text), box.width());

    Font bold;
    bold.bold = true;
    EXPECT_GT(fonts::width(bold, 10, text), natural); // bold is measured in its own face
}

TEST_F(Fitting, WrappingBreaksAtBlanksAndKeepsEveryWord) {
    const QString text = QStringLiteral("Egyéb meghatározott általános tünetek és panaszok kórházi ápolás után");
    // Wrap mode in a 45 by 12 mm box. Joining the lines with single blanks gives back the text, so
    // breaks fall only on blanks and no word is lost.
    const Fitted f = band::fit(text, Font{}, {45, 12}, Overflow::Wrap);
    EXPECT_TRUE(f.fits);
    EXPECT_EQ(f.lines.join(QLatin1Char(' ')), text);
    EXPECT_GE(f.lines.size(), 2);
    EXPECT_LE(widest(f, Font{}), 45);
    EXPECT_LE(f.lines.size() * fonts::lineHeight(Font{}, f.pointSize), 12);

    // Line breaks of the text itself stay.
    const Fitted lines = band::fit(QStringLiteral("Első\nMásodik"), Font{}, {45, 12}, Overflow::Shrink);
    EXPECT_EQ(lines.lines, (QStringList{QStringLiteral("Első"), QStringLiteral("Második")}));
}

TEST_F(Fitting, AShrinkingTextIsWrappedOnlyWhenTheFloorIsNotEnoughAndTheBoxHasRoom) {
    const QString text = QStringLiteral("Budapest Kossuth Lajos utca 128/B. harmadik emelet");
    const double natural = fonts::width(Font{}, 10, text);
    const Fitted tall = band::fit(text, Font{}, {natural * 0.6, 12}, Overflow::Shrink);
    EXPECT_TRUE(tall.fits);
    EXPECT_EQ(tall.lines.join(QLatin1Char(' ')), text);
    EXPECT_GE(tall.lines.size(), 2);
    EXPECT_LE(widest(tall, Font{}), natural * 0.6);

    // No room below and too long even at the floor: drawn whole at the floor, and said not to fit.
    const Fitted flat = band::fit(text, Font{}, {natural * 0.5, 4}, Overflow::Shrink);
    // With half the width and only 4 mm of height, pointSize, a double, lands exactly on the floor
    // and fits reports the overflow.
    EXPECT_FALSE(flat.fits);
    EXPECT_EQ(flat.lines, QStringList{text});
    EXPECT_DOUBLE_EQ(flat.pointSize, 10 * band::kShrinkFloor);
}

} // namespace
