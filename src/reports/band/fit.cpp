/*
 * Fits a label's text into its box by trying font sizes from the label's own size down to a floor.
 * Depending on the overflow mode, it either keeps the written lines or word-wraps first. The
 * result carries the lines, the chosen size, and whether the text fit. Widths and line heights
 * come from the fonts measures, compared with a 0.01 mm tolerance.
 */
#include "fit.h"

#include "fonts.h"

#include <algorithm>

namespace band {

namespace {

// The tolerance lets a text that measures exactly the box width, up to rounding, still count as
// fitting.
constexpr double kTolerance = 0.01; // mm: rounding of the measures

bool narrowEnough(const QStringList& lines, const Font& font, double pointSize, double width) {
    return std::all_of(lines.begin(), lines.end(),
                       [&](const QString& line) { return fonts::width(font, pointSize, line) <= width + kTolerance; });
}

// The sizes tried, from the label's own down to the floor.
std::vector<double> sizes(const Font& font) {
    std::vector<double> out;
    const double floor = font.pointSize * kShrinkFloor;
    // Sizes fall by kShrinkStep while they stay above the floor, and the floor itself is appended
    // last, so the list is never empty. The 1e-9 keeps the floor from being listed twice through
    // floating-point error. With a size of 10, a floor of 6 and a step of 1, the list would be 10,
    // 9, 8, 7, 6.
    for (double s = font.pointSize; s > floor + 1e-9; s -= kShrinkStep)
        out.push_back(s);
    out.push_back(floor);
    return out;
}

} // namespace

bool linesFit(int lines, const Font& font, double pointSize, double height) {
    // A single line always passes, so a box shorter than one line does not reject one-line text.
    return lines <= 1 || lines * fonts::lineHeight(font, pointSize) <= height + kTolerance;
}

QStringList wrap(const QString& text, const Font& font, double pointSize, double width) {
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // An empty paragraph still yields an empty line, so blank lines written in the text are
        // kept.
        if (words.isEmpty()) {
            lines << QString();
            continue;
        }
        QString line;
        for (const QString& word : words) {
            if (line.isEmpty()) {
                // The first word is placed even if it is wider than the box, because words are
                // never broken. Callers recheck every line's width with narrowEnough().
                line = word;
                continue;
            }
            const QString longer = line + QLatin1Char(' ') + word;
            if (fonts::width(font, pointSize, longer) <= width + kTolerance) {
                line = longer;
            } else {
                lines << line;
                line = word;
            }
        }
        lines << line;
    }
    return lines;
}

Fitted fit(const QString& text, const Font& font, const QSizeF& box, Overflow overflow) {
    // Empty text fits at the label's own size with no lines.
    if (text.isEmpty())
        return {{}, font.pointSize, true};
    const QStringList asWritten = text.split(QLatin1Char('\n'));
    const std::vector<double> tried = sizes(font);

    const auto asIs = [&](double s) -> bool {
        return narrowEnough(asWritten, font, s, box.width()) && linesFit(int(asWritten.size()), font, s, box.height());
    };
    const auto wrapped = [&](double s, Fitted& out) -> bool {
        QStringList lines = wrap(text, font, s, box.width());
        if (!narrowEnough(lines, font, s, box.width()) || !linesFit(int(lines.size()), font, s, box.height()))
            return false;
        out = {std::move(lines), s, true};
        return true;
    };

    Fitted out;
    // Text that fits as written at its own size is returned unchanged in either mode.
    if (asIs(font.pointSize))
        return {asWritten, font.pointSize, true};
    if (overflow == Overflow::Wrap) {
        for (double s : tried)
            if (wrapped(s, out))
                return out;
    } else {
        // Shrink mode first tries every size without wrapping, and only then tries wrapping.
        for (double s : tried)
            if (asIs(s))
                return {asWritten, s, true};
        for (double s : tried)
            if (wrapped(s, out))
                return out;
    }
    // Too long even at the floor: the whole text at the floor, in lines where the box has room, and
    // reported as not fitting; never cut.
    const double floor = tried.back();
    QStringList lines = wrap(text, font, floor, box.width());
    // When even the wrapped lines are too tall at the floor size, the written lines are returned
    // instead, with the fit flag false.
    if (!linesFit(int(lines.size()), font, floor, box.height()))
        lines = asWritten;
    return {std::move(lines), floor, false};
}

} // namespace band
