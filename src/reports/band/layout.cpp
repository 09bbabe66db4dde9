#include "layout.h"

#include "common/clock.h"
#include "fit.h"
#include "fonts.h"
#include "format.h"

#include <QStringList>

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
class Paginator {
public:
    Paginator(Report& report, const QDateTime& printedAt) : m_report(report), m_printedAt(printedAt) {
        m_doc.page = report.page;
        m_bottom = report.page.contentHeight() - report.pageFooter.height();
    }

    Document run() {
        Report& r = m_report;
        if (r.beforePrint)
            r.beforePrint();
        if (r.rows == 0 && !r.printIfEmpty)
            return std::move(m_doc);

        m_cursor.hasRow = r.rows > 0;
        openPage();
        std::vector<QString> keys(r.groups.size());
        for (std::size_t row = 0; row < r.rows; ++row) {
            // The outermost level whose key changed; every level inside it changes with it.
            std::size_t changed = r.groups.size();
            for (std::size_t level = 0; level < r.groups.size(); ++level) {
                QString key = r.groups[level].key ? r.groups[level].key(row) : QString();
                if (changed == r.groups.size() && (row == 0 || key != keys[level]))
                    changed = level;
                keys[level] = std::move(key);
            }
            if (row > 0)
                closeGroups(changed);
            m_cursor.row = row;
            for (std::size_t level = changed; level < r.groups.size(); ++level) {
                Group& group = r.groups[level];
                if (group.newPage && m_hasBody)
                    breakPage();
                place(group.header);
            }
            place(r.detail);
        }
        if (r.rows > 0)
            closeGroups(0);
        place(r.summary);
        closePage();
        return std::move(m_doc);
    }

private:
    void closeGroups(std::size_t outermost) {
        for (std::size_t level = m_report.groups.size(); level-- > outermost;)
            place(m_report.groups[level].footer);
    }

    void openPage() {
        m_doc.pages.emplace_back();
        m_cursor.page = static_cast<int>(m_doc.pages.size());
        m_y = 0;
        m_hasBody = false;
        placeAt(m_report.pageHeader, true);
    }

    void closePage() {
        m_y = m_bottom;
        placeAt(m_report.pageFooter, true);
    }

    void breakPage() {
        closePage();
        openPage();
    }

    void place(Band& band) { placeAt(band, false); }

    // Runs the band's code and puts its items at the current height; a band that does not fit goes to
    // a new page (unless the page holds nothing else, where it is cut by the paper instead).
    void placeAt(Band& band, bool pageBand) {
        if (band.height() <= 0)
            return;
        band.m_print = true;
        if (band.beforePrint)
            band.beforePrint(band, m_cursor);
        if (!band.m_print)
            return;
        // The code ran once already (it may keep totals); a band moved to the next page keeps what it set.
        if (!pageBand && m_hasBody && m_y + band.height() > m_bottom + 1e-9)
            breakPage();
        putItems(band);
        m_y += band.height();
        if (!pageBand)
            m_hasBody = true;
    }

    void putItems(const Band& band) {
        const QPointF origin(m_report.page.margins.left(), m_report.page.margins.top() + m_y);
        std::vector<Item>& items = m_doc.pages.back().items;
        for (const Frame& f : band.frames()) {
            Item& item = items.emplace_back();
            item.kind = Item::Kind::Frame;
            item.box = f.box.translated(origin);
            item.width = f.width;
        }
        for (const Rule& r : band.rules()) {
            Item& item = items.emplace_back();
            item.kind = Item::Kind::Line;
            item.line = r.line.translated(origin);
            item.width = r.width;
        }
        for (const Label& label : band.labels()) {
            if (!label.visible)
                continue;
            Item& item = items.emplace_back();
            item.box = label.box.translated(origin);
            item.text = textOf(label);
            item.name = label.name;
            item.font = label.font;
            Fitted fitted = fit(item.text, label.font, label.box.size(), label.overflow);
            item.lines = std::move(fitted.lines);
            item.font.pointSize = fitted.pointSize;
            item.fits = fitted.fits;
            if (item.lines.size() == 1)
                item.baseline = fonts::ascent(label.font, label.font.pointSize);
            item.align = label.align;
            item.background = label.background;
        }
    }

    QString textOf(const Label& label) const {
        switch (label.source) {
        case Source::Text:
            return label.text;
        case Source::PageNumber:
            return QString::number(m_cursor.page);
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
    double m_y = 0;         // from the top margin
    double m_bottom = 0;    // where the page footer begins
    bool m_hasBody = false; // the current page holds more than its header
};

Document layout(Report& report, const QDateTime& printedAt) {
    return Paginator(report, printedAt).run();
}

} // namespace band
