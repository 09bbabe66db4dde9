#pragma once

#include "band.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

// Making a label's text fit its box, measured in the report font: a text wider than its box is shrunk
// step by step down to a floor, or broken into lines where the box has room for more than one; it is
// never cut.
namespace band {

// The smallest size a text is shrunk to, as a share of its label's size.
inline constexpr double kShrinkFloor = 0.7;
// Sizes are tried in steps of this many points.
inline constexpr double kShrinkStep = 0.25;

struct Fitted {
    QStringList lines;    // the lines to draw, top to bottom
    double pointSize = 0; // the size they are drawn at
    bool fits = true;     // false: even at the floor the text is wider or taller than its box
};

// Wrap breaks the text at word boundaries before shrinking it; Shrink keeps it on one line as long as a
// size down to the floor allows, and breaks it into lines only then. Line breaks in the text are kept.
Fitted fit(const QString& text, const Font& font, const QSizeF& box, Overflow overflow);

// The lines of `text` at `pointSize` broken at blanks so that each is at most `width` wide where its
// words allow (a single word wider than that keeps a line of its own).
QStringList wrap(const QString& text, const Font& font, double pointSize, double width);

// Whether lines of this many fit into a box this high: one line always does (a box is never shorter
// than its text's capitals), more only when their height is inside the box.
bool linesFit(int lines, const Font& font, double pointSize, double height);

} // namespace band
