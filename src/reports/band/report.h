#pragma once

#include "band.h"

#include <QMarginsF>
#include <QSizeF>

#include <cstddef>
#include <functional>
#include <vector>

namespace band {

enum class Orientation { Portrait, Landscape };

// A4 paper in millimetres; bands are as wide as the paper less the side margins.
struct PageSetup {
    Orientation orientation = Orientation::Portrait;
    QMarginsF margins{10, 10, 10, 10};

    QSizeF paper() const;
    double contentWidth() const { return paper().width() - margins.left() - margins.right(); }
    double contentHeight() const { return paper().height() - margins.top() - margins.bottom(); }
};

// A group level: rows with the same key in a run form one group, with its header before the first row
// and its footer after the last. The header stays on the page of the group's first row and the footer on
// the page of its last row: a band that would part from them moves on to the next page with them.
struct Group {
    std::function<QString(std::size_t row)> key;
    Band header;
    Band footer;
    bool newPage = false; // every group after the first starts on a new page

    // A page that continues the group (its first rows are on an earlier page) starts with the header
    // again, as the header's code filled it for the group (the code does not run twice). The header's
    // label named `continuedLabel` (hidden on the first placement, e.g. "(folyt.)") shows only there.
    bool repeatHeader = false;
    QString continuedLabel;
};

// A banded report over `rows` rows that its own code reads by index (the layout never holds the data).
// Per page: page header at the top, page footer at the bottom. Per row: the headers of the groups whose
// key changed, then the detail; the footers close the groups, the summary ends the report. The summary
// never stands alone on a page: it takes the last row (with its group footers) along.
//
// A report whose code walks the rows itself gives rows = 1: every band then prints once.
struct Report {
    PageSetup page;
    std::size_t rows = 0;
    bool printIfEmpty = false; // with no rows: one page with the page header, summary and page footer

    // Runs at the start of every layout (the preview lays out again for printing and after page setup):
    // the place to reset running totals, so that each rendering starts from the first row afresh.
    std::function<void()> beforePrint;

    Band pageHeader;
    std::vector<Group> groups; // outermost first
    Band detail;
    Band summary;
    Band pageFooter;
};

} // namespace band
