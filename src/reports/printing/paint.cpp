#include "paint.h"

#include "reports/band/fonts.h"

#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrinter>
#include <QRawFont>
#include <QTextLayout>

#include <limits>
#include <map>

namespace band {

namespace {

constexpr double kMmPerInch = 25.4;

// A text shaped once for a font: its glyphs ready to draw and its advance. Report texts repeat a lot
// (captions, dates, small figures), and shaping is what drawing text costs most.
struct Shaped {
    QList<QGlyphRun> runs; // placed with the line's top-left corner at the origin
    double ascent = 0;     // from the line's top to its baseline
    double advance = 0;    // trailing blanks included, as right alignment needs
};

// Fonts and their metrics on the device, made once per distinct font of the document, with the texts
// shaped in each.
class Fonts {
public:
    explicit Fonts(QPaintDevice* device) : m_device(device) {}

    struct Entry {
        QFont font;
        double ascent = 0; // read once: QFontMetricsF looks its font engine up on every call
        double lineHeight = 0;
        QHash<QString, Shaped> shaped;
    };

    Entry& get(const Font& f) {
        const QString key = QString::number(f.pointSize) + (f.bold ? u'b' : u'-') + (f.italic ? u'i' : u'-');
        auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            QFont font(fonts::family());
            font.setPointSizeF(f.pointSize);
            font.setBold(f.bold);
            font.setItalic(f.italic);
            // The widths the layout fitted the texts with.
            font.setHintingPreference(QFont::PreferNoHinting);
            const QFontMetricsF metrics(font, m_device);
            it = m_entries.emplace(key, Entry{font, metrics.ascent(), metrics.height(), {}}).first;
        }
        return it->second;
    }

    // One line of `text` shaped with the device's metrics, as QPainter::drawText would shape it.
    const Shaped& shaped(Entry& f, const QString& text) const {
        auto it = f.shaped.constFind(text);
        if (it != f.shaped.constEnd())
            return *it;
        QTextLayout layout(text, f.font, m_device);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(std::numeric_limits<float>::max());
        layout.endLayout();
        return *f.shaped.insert(text, Shaped{line.glyphRuns(), line.ascent(), line.naturalTextWidth()});
    }

private:
    QPaintDevice* m_device;
    std::map<QString, Entry> m_entries;
};

double leftOf(Align align, const QRectF& box, double advance) {
    switch (align) {
    case Align::Center:
        return box.left() + (box.width() - advance) / 2;
    case Align::Right:
        return box.right() - advance;
    case Align::Left:
        break;
    }
    return box.left();
}

// Glyphs of consecutive texts in one font, drawn together: the PDF engine opens a text object and
// selects the font for every run it is given, which otherwise costs as much output as the glyphs of a
// short figure. Pending glyphs are drawn before anything else is, so the painting order stays.
class GlyphBatch {
public:
    explicit GlyphBatch(QPainter& painter) : m_painter(painter) {}
    ~GlyphBatch() { flush(); }
    GlyphBatch(const GlyphBatch&) = delete;
    GlyphBatch& operator=(const GlyphBatch&) = delete;

    void add(const QGlyphRun& run, const QPointF& origin) {
        if (!m_indexes.isEmpty() && run.rawFont() != m_font)
            flush();
        if (m_indexes.isEmpty())
            m_font = run.rawFont();
        m_indexes.append(run.glyphIndexes());
        for (const QPointF& at : run.positions())
            m_positions.append(origin + at);
    }

    void flush() {
        if (m_indexes.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(m_font);
        run.setGlyphIndexes(m_indexes);
        run.setPositions(m_positions);
        m_painter.drawGlyphRun(QPointF(0, 0), run);
        m_indexes.clear();
        m_positions.clear();
    }

private:
    QPainter& m_painter;
    QRawFont m_font;
    QList<quint32> m_indexes;
    QList<QPointF> m_positions;
};

// Paints the items of one page with fonts shared across the pages of a document.
void paintItems(QPainter& painter, const Page& page, double dotsPerMm, Fonts& fonts) {
    const auto toDevice = [dotsPerMm](const QRectF& r) {
        return QRectF(r.x() * dotsPerMm, r.y() * dotsPerMm, r.width() * dotsPerMm, r.height() * dotsPerMm);
    };
    // PDF files, printers driven through the PDF engine and images take the shaped glyphs. Other engines
    // get the texts themselves: the print preview records its pages as pictures, which keep glyph runs
    // only as outlines.
    const QPaintEngine::Type engine = painter.paintEngine()->type();
    const bool drawGlyphs = engine == QPaintEngine::Pdf || engine == QPaintEngine::Raster;
    Fonts::Entry* current = nullptr; // the painter's font, set only when it changes
    Font currentFont;
    // Texts take only the pen's colour, so the pen changes only when a rule's width does.
    double penWidth = 0;
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    const auto rulePen = [&](double width) {
        if (width != penWidth) {
            painter.setPen(QPen(Qt::black, width));
            penWidth = width;
        }
    };
    GlyphBatch glyphs(painter);
    for (const Item& item : page.items) {
        if (item.kind != Item::Kind::Text || item.background != kNoBackground)
            glyphs.flush();
        switch (item.kind) {
        case Item::Kind::Line:
            rulePen(item.width * dotsPerMm);
            painter.drawLine(QLineF(item.line.p1() * dotsPerMm, item.line.p2() * dotsPerMm));
            break;
        case Item::Kind::Frame:
            rulePen(item.width * dotsPerMm);
            painter.drawRect(toDevice(item.box));
            break;
        case Item::Kind::Text: {
            const QRectF box = toDevice(item.box);
            if (item.background != kNoBackground)
                painter.fillRect(box, QColor::fromRgba(item.background));
            if (item.lines.isEmpty())
                break;
            if (!current || item.font != currentFont) {
                Fonts::Entry& entry = fonts.get(item.font);
                if (&entry != current && !drawGlyphs)
                    painter.setFont(entry.font);
                current = &entry;
                currentFont = item.font;
            }
            Fonts::Entry& f = *current;
            double baseline = box.top() + (item.baseline > 0 ? item.baseline * dotsPerMm : f.ascent);
            for (const QString& text : item.lines) {
                const Shaped& line = fonts.shaped(f, text);
                const double left = leftOf(item.align, box, line.advance);
                if (drawGlyphs) {
                    for (const QGlyphRun& run : line.runs)
                        glyphs.add(run, QPointF(left, baseline - line.ascent));
                } else {
                    painter.drawText(QPointF(left, baseline), text);
                }
                baseline += f.lineHeight;
            }
            break;
        }
        }
    }
}

} // namespace

void paintPage(QPainter& painter, const Page& page, double dotsPerMm) {
    Fonts fonts(painter.device());
    paintItems(painter, page, dotsPerMm, fonts);
}

void paintDocument(QPainter& painter, QPagedPaintDevice& device, const Document& doc) {
    const double dotsPerMm = device.logicalDpiX() / kMmPerInch;
    Fonts fonts(&device);
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        paintItems(painter, doc.pages[i], dotsPerMm, fonts);
    }
}

void setUpPrinter(QPrinter& printer, const PageSetup& page) {
    printer.setFullPage(true);
    printer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4),
                    page.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                    QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

bool print(const Document& doc, QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    paintDocument(painter, printer, doc);
    return painter.end();
}

bool writePdf(const Document& doc, const QString& path, const QString& title) {
    if (doc.pages.empty())
        return false;
    {
        // QPdfWriter reports no open failure of its own.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            return false;
        // The lists name patients: the file is private to the account, as the tables are.
        probe.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Velmora"));
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4),
                    doc.page.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                    QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    paintDocument(painter, writer, doc);
    return painter.end();
}

} // namespace band
