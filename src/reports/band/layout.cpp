#include "layout.h"

#include "common/clock.h"
#include "fit.h"
#include "fonts.h"
#include "format.h"

#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace band {

QStringList Document::texts(std::size_t page) const {
    QStringList out;
    for (const Item& item : pages.at(page).items)
        if (item.kind == Item::Kind::Text)
            out << item.text;
    return out;
}

QDateTime printTime() {
    return QDateTime(appclock::today(), QTime::currentTime());
}

// Places bands one below the other, opening a page when the next band does not fit above the page
// footer. One pass over the rows; each placement costs only the band's own items.
//
// A band's code runs when its turn comes; what it printed is kept as items until the layout knows the
// page: bands that must stay together (a group header with the group's first row, a group footer and the
// summary with the row before them) are collected into a run and placed as one.
class Paginator {
public:
    Paginator(Report& report, const QDateTime& printedAt) : m_report(report), m_printedAt(printedAt) {
        m_doc.page = report.page;
        m_bottom = report.page.contentHeight() - report.pageFooter.height();
        m_repeats.resize(report.groups.size());
    }

    Document run() {
        Report& r = m_report;
        if (r.beforePrint)
            r.beforePrint();
        if (r.rows == 0 && !r.printIfEmpty)
            return std::move(m_doc);

        const std::size_t levels = r.groups.size();
        m_cursor.hasRow = r.rows > 0;
        openPage();
        std::vector<QString> keys(levels);
        for (std::size_t row = 0; row < r.rows; ++row) {
            // The outermost level whose key changed; every level inside it changes with it.
            std::size_t changed = levels;
            for (std::size_t level = 0; level < levels; ++level) {
                QString key = r.groups[level].key ? r.groups[level].key(row) : QString();
                if (changed == levels && (row == 0 || key != keys[level]))
                    changed = level;
                keys[level] = std::move(key);
            }
            if (row > 0)
                closeGroups(changed);
            m_cursor.row = row;
            for (std::size_t level = changed; level < levels; ++level)
                openGroup(level);
            Placement detail;
            detail.open = levels;
            produce(r.detail, detail);
        }
        if (r.rows > 0)
            closeGroups(0);
        Placement summary;
        summary.keepWithPrevious = true;
        produce(r.summary, summary);
        flush();
        closePage();
        finishPageNumbers();
        return std::move(m_doc);
    }

private:
    // A label whose text is the page number, filled when the document's pages are known.
    struct Numbered {
        std::size_t item; // index in its placement, then on its page
        Label label;
    };

    // One placement of a band: the items its code made, at the band's origin, waiting for their page.
    struct Placement {
        std::vector<Item> items;
        std::vector<Numbered> numbered;
        double height = 0;
        std::size_t row = 0;
        std::size_t open = 0; // groups whose header is already placed and that are still open
        // The reprinted headers of those groups, for a page that this placement starts.
        std::vector<std::shared_ptr<const Placement>> repeats;
        bool keepWithPrevious = false;
        bool keepWithNext = false;
        bool newPage = false;
    };

    void openGroup(std::size_t level) {
        Group& group = m_report.groups[level];
        Placement p;
        p.open = level;
        p.keepWithNext = true;
        p.newPage = group.newPage;
        const bool placed = produce(group.header, p);
        m_repeats[level].reset();
        if (!placed || !group.repeatHeader)
            return;
        // The reprint for the pages the group continues on: the same texts with the continuation label.
        auto repeat = std::make_shared<Placement>();
        const Placement& header = m_run.back();
        repeat->items = header.items;
        repeat->numbered = header.numbered;
        repeat->height = header.height;
        if (!group.continuedLabel.isEmpty()) {
            Label shown = group.header.label(group.continuedLabel);
            shown.visible = true;
            addItem(*repeat, shown);
        }
        m_repeats[level] = std::move(repeat);
    }

    void closeGroups(std::size_t outermost) {
        for (std::size_t level = m_report.groups.size(); level-- > outermost;) {
            Placement p;
            p.open = level + 1;
            p.keepWithPrevious = true;
            produce(m_report.groups[level].footer, p);
            m_repeats[level].reset();
        }
    }

    // Runs the band's code and adds the placement to the run it belongs to; false when the band prints
    // nothing this time.
    bool produce(Band& band, Placement& p) {
        if (band.height() <= 0)
            return false;
        band.m_print = true;
        if (band.beforePrint)
            band.beforePrint(band, m_cursor);
        if (!band.m_print)
            return false;
        p.row = m_cursor.row;
        p.height = band.height();
        for (std::size_t level = 0; level < p.open; ++level)
            if (m_repeats[level])
                p.repeats.push_back(m_repeats[level]);
        makeItems(band, p);
        if (!m_run.empty() && (p.newPage || !(m_run.back().keepWithNext || p.keepWithPrevious)))
            flush();
        m_run.push_back(std::move(p));
        return true;
    }

    // Places the run: on this page when it fits, else on the next; a run taller than a whole page band
    // by band.
    void flush() {
        if (m_run.empty())
            return;
        const Placement& first = m_run.front();
        double height = 0;
        for (const Placement& p : m_run)
            height += p.height;
        if (first.newPage && m_hasBody)
            breakPage(first);
        else if (m_hasBody && !fits(height) && height <= m_bottom - m_bodyTop - repeatHeight(first))
            breakPage(first);
        for (Placement& p : m_run) {
            if (m_hasBody && !fits(p.height))
                breakPage(p);
            put(p);
            m_hasBody = true;
        }
        m_run.clear();
    }

    bool fits(double height) const { return m_y + height <= m_bottom + 1e-9; }

    static double repeatHeight(const Placement& p) {
        double height = 0;
        for (const auto& repeat : p.repeats)
            height += repeat->height;
        return height;
    }

    void openPage() {
        m_doc.pages.emplace_back();
        m_cursor.page = static_cast<int>(m_doc.pages.size());
        m_y = 0;
        m_hasBody = false;
        placePageBand(m_report.pageHeader);
        m_bodyTop = m_y;
    }

    void closePage() {
        m_y = m_bottom;
        placePageBand(m_report.pageFooter);
    }

    // A new page for `next`, starting with the headers of the groups it continues.
    void breakPage(const Placement& next) {
        const std::size_t row = m_cursor.row; // the rows' bands may be ahead of what is placed
        m_cursor.row = next.row;
        closePage();
        openPage();
        m_cursor.row = row;
        for (const auto& repeat : next.repeats) {
            Placement copy = *repeat; // a group may be reprinted on several pages
            put(copy);
        }
    }

    void placePageBand(Band& band) {
        if (band.height() <= 0)
            return;
        band.m_print = true;
        if (band.beforePrint)
            band.beforePrint(band, m_cursor);
        if (!band.m_print)
            return;
        Placement p;
        p.height = band.height();
        makeItems(band, p);
        put(p);
    }

    // Puts a placement's items at the current height of the current page (taking them over).
    void put(Placement& p) {
        const QPointF origin(m_report.page.margins.left(), m_report.page.margins.top() + m_y);
        std::vector<Item>& items = m_doc.pages.back().items;
        const std::size_t base = items.size();
        for (Item& placed : p.items) {
            Item& item = items.emplace_back(std::move(placed));
            item.box.translate(origin);
            item.line.translate(origin);
        }
        for (const Numbered& n : p.numbered)
            m_numbered.push_back({m_doc.pages.size() - 1, {base + n.item, n.label}});
        m_y += p.height;
    }

    void makeItems(const Band& band, Placement& p) {
        for (const Frame& f : band.frames()) {
            Item& item = p.items.emplace_back();
            item.kind = Item::Kind::Frame;
            item.box = f.box;
            item.width = f.width;
        }
        for (const Rule& r : band.rules()) {
            Item& item = p.items.emplace_back();
            item.kind = Item::Kind::Line;
            item.line = r.line;
            item.width = r.width;
        }
        for (const Label& label : band.labels())
            if (label.visible)
                addItem(p, label);
    }

    void addItem(Placement& p, const Label& label) {
        Item& item = p.items.emplace_back();
        item.box = label.box;
        item.name = label.name;
        item.align = label.align;
        item.background = label.background;
        if (label.source == Source::PageNumber || label.source == Source::PageOfPages) {
            p.numbered.push_back({p.items.size() - 1, label});
            return;
        }
        fill(item, label, textOf(label));
    }

    static void fill(Item& item, const Label& label, const QString& text) {
        item.text = text;
        item.font = label.font;
        Fitted fitted = fit(item.text, label.font, label.box.size(), label.overflow);
        item.lines = std::move(fitted.lines);
        item.font.pointSize = fitted.pointSize;
        item.fits = fitted.fits;
        if (item.lines.size() == 1)
            item.baseline = fonts::ascent(label.font, label.font.pointSize);
    }

    // The page numbers, now that the page count is known.
    void finishPageNumbers() {
        const QString count = QString::number(m_doc.pages.size());
        for (const auto& [page, n] : m_numbered) {
            QString text = QString::number(page + 1);
            if (n.label.source == Source::PageOfPages)
                text += u'/' + count;
            fill(m_doc.pages[page].items[n.item], n.label, text);
        }
    }

    QString textOf(const Label& label) const {
        switch (label.source) {
        case Source::Text:
            return label.text;
        case Source::PageNumber:
        case Source::PageOfPages:
            return {}; // filled by finishPageNumbers
        case Source::PrintDateTime:
            return format::dateTime(m_printedAt);
        case Source::PrintDate:
            return format::date(m_printedAt.date());
        case Source::PrintTime:
            return format::time(m_printedAt.time());
        }
        return label.text;
    }

    Report& m_report;
    QDateTime m_printedAt;
    Document m_doc;
    Cursor m_cursor;
    double m_y = 0;               // from the top margin
    double m_bottom = 0;          // where the page footer begins
    double m_bodyTop = 0;         // where the page header ends
    bool m_hasBody = false;       // the current page holds more than its header (and reprinted group headers)
    std::vector<Placement> m_run; // bands kept together, not placed yet
    std::vector<std::shared_ptr<const Placement>> m_repeats;  // per open group level: its header's reprint
    std::vector<std::pair<std::size_t, Numbered>> m_numbered; // page and label of every page number
};

Document layout(Report& report, const QDateTime& printedAt) {
    return Paginator(report, printedAt).run();
}

} // namespace band
