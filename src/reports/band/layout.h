#pragma once

#include "report.h"

#include <QDateTime>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

// The layout stage: turns a report's rows and bands into items placed on pages, without painting, so
// that a report's content can be checked in tests and painted on any device afterwards.
namespace band {

struct Item {
    enum class Kind { Text, Line, Frame };
    Kind kind = Kind::Text;
    QRectF box; // on the paper, from its top-left corner; also the frame's rectangle
    QLineF line;
    QString text;      // the label's whole text
    QStringList lines; // the text as it is drawn: whole, in one or more lines that fit the box
    QString name;      // the label's name, for tests and diagnostics
    Font font;         // the size the lines are drawn at: the label's, or smaller when it was shrunk to fit
    bool fits = true;  // false: wider or taller than its box even at the smallest size (drawn all the same)
    // From the box's top to the first line's baseline; 0: the ascent of the font. A text shrunk on its
    // line keeps the baseline of the label's own size, level with the texts beside it.
    double baseline = 0;
    Align align = Align::Left;
    double width = 0; // pen width of lines and frames
    quint32 background = kNoBackground;
};

struct Page {
    std::vector<Item> items;
};

struct Document {
    PageSetup page;
    std::vector<Page> pages;

    // Every text of a page in placing order, for tests.
    QStringList texts(std::size_t page) const;
};

// Lays the report out from its first row, calling its code as it goes. `printedAt` fills the print date
// and time labels. A report without rows (unless printed if empty) gives a document without pages.
Document layout(Report& report, const QDateTime& printedAt);

// The print date and time: the program's date (appclock) with the wall clock's time.
QDateTime printTime();

} // namespace band
