/*
 * Builds the printed report that gives each sheet its own page, from the Lap texts that are
 * already computed. It is a single group keyed by provider code, serial number, part and period,
 * so each row is a sheet, and the group header is the whole form. Form lays out the form's lines
 * from top to bottom, and dayGrid adds the 31-day grid below them. Before a header prints, its
 * beforePrint copies the row's texts into the named fields through kFields, shows or hides the
 * newer-data items by ujAdatok, and fills the 124 day labels. The footer's hook sets the visit
 * total the same way. Every field name placed in the layout must match a name set in these hooks.
 */
#include "elszl.h"
#include "pageparts.h"

#include <memory>
#include <utility>

namespace elszl {

namespace {

constexpr double kLine = 4.3;    // one line of the form (mm)
// Also the end of the left column's values. A left pair's value starts at kCaption (52) and gets
// 95 - 52 - 1 = 42 mm.
constexpr double kRight = 95;    // the right column of paired lines
constexpr double kCaption = 52;  // caption width of the left column
constexpr double kWide = 70;     // caption width of the long diagnosis captions
constexpr double kCaption2 = 45; // caption width of the right column
constexpr double kCode = 12;     // a BNO code before its name

band::Font font(double size, bool bold = false) {
    band::Font f;
    f.pointSize = size;
    f.bold = bold;
    return f;
}

// Places the form's lines from the top of one band downwards.
class Form {
public:
    // Keeps a reference to the band, so the band must outlive the Form. Placements use the current
    // m_y and only skip and next move it, so every call for one line must come before next().
    Form(band::Band& band, double width) : m_band(band), m_width(width) {}

    double y() const { return m_y; }
    void skip(double mm) { m_y += mm; }
    void next() { m_y += kLine; }

    // A caption; with a name it can be renamed or hidden by period.
    void caption(double x, double width, const QString& text, const QString& name = {}) {
        // An unnamed caption is fixed text. A named one is a field, so beforePrint can replace its
        // text (QRLabel4, QRLabel6) or show and hide it (fk, at, tk, ap); the text given here is
        // only its starting text.
        if (name.isEmpty())
            m_band.caption({x, m_y, width, kLine}, text, band::Align::Left, font(8));
        else
            m_band.field(name, {x, m_y, width, kLine}, band::Align::Left, font(8)).text = text;
    }
    void value(double x, const QString& name, double width, band::Overflow overflow = band::Overflow::Shrink,
               double height = kLine) {
        // Values are bold 8 pt fields. They shrink to fit by default, and the long nurse list asks
        // for wrapping instead.
        m_band.field(name, {x, m_y, width, height}, band::Align::Left, font(8, true)).overflow = overflow;
    }
    // A caption with its value after it, up to `end` (mm from the left).
    void pair(double x, double captionWidth, const QString& text, const QString& name, double end,
              const QString& captionName = {}) {
        caption(x, captionWidth, text, captionName);
        // The value ends 1 mm before `end`. A right pair starts at 95, its value at 140, and its
        // width is width - 141.
        value(x + captionWidth, name, end - x - captionWidth - 1);
    }
    void left(const QString& text, const QString& name, const QString& captionName = {}) {
        pair(0, kCaption, text, name, kRight, captionName);
    }
    void right(const QString& text, const QString& name, const QString& captionName = {}) {
        pair(kRight, kCaption2, text, name, m_width, captionName);
    }
    void whole(const QString& text, const QString& name) { pair(0, kCaption, text, name, m_width); }
    // A diagnosis: caption, code and name.
    void bno(const QString& text, const QString& code, const QString& name) {
        // A long 70 mm caption, a 12 mm code and the name filling the rest. Unlike the pair
        // helpers, this one advances to the next line itself.
        caption(0, kWide, text);
        value(kWide, code, kCode);
        value(kWide + kCode, name, m_width - kWide - kCode);
        next();
    }
    // Drawn 0.8 mm below the current line's top without moving the cursor, so callers skip 2 mm
    // after it.
    void rule() { m_band.line({0, m_y + 0.8, m_width, m_y + 0.8}, 0.2); }

private:
    band::Band& m_band;
    double m_width;
    double m_y = 0;
};

// The prefixes are in column order. A label is a prefix plus the day number, such as "qellt17",
// and beforePrint builds the same names from these prefixes.
const char* const kDayLabels[] = {"qapdat", "qellt", "qtevk", "qaptaj"};

// The day grid: days 1-16 on the left half, 17-31 on the right, each with date, care type, activity and
// nurse.
void dayGrid(band::Band& band, double top, double width) {
    const double half = width / 2;
    // Each half starts 1 mm inside its left line: the frame's for days 1-16, the middle line's for 17-31.
    const double starts[] = {1, half};
    // The first three columns take 64 mm and the nurse column takes what is left of the half, less
    // 3 mm. With a 190 mm width the half is 95 and the nurse column is 28 mm.
    const double columns[] = {22, 20, 22, half - 64 - 3};
    const char* const titles[] = {"Nap", "Ellátás típusa", "Fő tevékenység", "Ápoló TAJ száma"};
    for (int side = 0; side < 2; ++side) {
        double x = starts[side];
        for (int c = 0; c < 4; ++c) {
            band.caption({x, top, columns[c], kLine}, QString::fromUtf8(titles[c]), band::Align::Left, font(7.5, true));
            x += columns[c];
        }
    }
    band.line({0, top + kLine, width, top + kLine});
    for (int d = 1; d <= 31; ++d) {
        const int side = d <= 16 ? 0 : 1;
        // Days 1 and 17 share the first row under the title line. The right half has only days
        // 17-31, so its sixteenth row stays empty. For example, day 3 sits at top + 4.3 + 2 × 4.3
        // + 0.3.
        const double y = top + kLine + ((d - 1) % 16) * kLine + 0.3;
        double x = starts[side];
        for (int c = 0; c < 4; ++c) {
            band.field(QString::fromLatin1(kDayLabels[c]) + QString::number(d), {x, y, columns[c], kLine},
                       band::Align::Left, font(8));
            x += columns[c];
        }
    }
    // The frame holds 17 lines (titles plus 16 day rows) and starts 0.5 mm above the titles. The
    // middle line at half - 1 puts the right half's text 1 mm inside it, matching starts[1].
    band.frame({0, top - 0.5, width, kLine * 17 + 1.5});
    band.line({half - 1, top - 0.5, half - 1, top + kLine * 17 + 1});
}

// The labels filled from the sheet's texts.
using Text = QString Lap::*;
// Maps each label name to the Lap member it shows. Several labels are named differently from their
// member (fk_m is finkod, at_m is aztip, tk_m is terkat, ap_m is allamp). szviz is not listed here
// because the footer's hook sets it.
const std::pair<const char*, Text> kFields[] = {
    {"sorsz", &Lap::sorsz},     {"resz", &Lap::resz},         {"idoszak", &Lap::idoszak},   {"intkod", &Lap::intkod},
    {"megye", &Lap::megye},     {"mnev", &Lap::mnev},         {"szszam", &Lap::szszam},     {"inte", &Lap::inte},
    {"szcim", &Lap::szcim},     {"fk_m", &Lap::finkod},       {"nev", &Lap::nev},           {"nem", &Lap::nem},
    {"bcim", &Lap::bcim},       {"szulh", &Lap::szulh},       {"szuli", &Lap::szuli},       {"taj", &Lap::taj},
    {"at_m", &Lap::aztip},      {"tk_m", &Lap::terkat},       {"ap_m", &Lap::allamp},       {"tp", &Lap::tp},
    {"bnoki", &Lap::bnoki},     {"bno1n", &Lap::bno1n},       {"apnap", &Lap::apnap},       {"elb", &Lap::elb},
    {"bnorov", &Lap::bnorov},   {"bno5n", &Lap::bno5n},       {"bnomell", &Lap::bnomell},   {"bno4n", &Lap::bno4n},
    {"bnofo", &Lap::bnofo},     {"bno3n", &Lap::bno3n},       {"bnoell", &Lap::bnoell},     {"bno6n", &Lap::bno6n},
    {"szakvet", &Lap::szakvet}, {"lezdat", &Lap::lezdat},     {"elvizdb", &Lap::elvizdb},   {"elszviz", &Lap::elszviz},
    {"elszam", &Lap::elszam},   {"orv1", &Lap::orv1},         {"orvoskod", &Lap::orvoskod}, {"orv2", &Lap::orv2},
    {"jorvkod", &Lap::jorvkod}, {"apnev", &Lap::apnev},       {"tevkodok", &Lap::tevkodok}, {"onk", &Lap::onk},
    {"onksz", &Lap::onksz},     {"QRLabel4", &Lap::QRLabel4}, {"QRLabel6", &Lap::QRLabel6},
};

// The whole form as the group header. Its height is derived from where the day grid ends, so
// adding lines above the grid grows the header.
void header(band::Band& h, double width) {
    Form f(h, width);
    h.caption({0, 0, width, 7}, QStringLiteral("SZAKÁPOLÁSI EGYÉNI ELSZÁMOLÓ LAP"), band::Align::Center,
              font(13, true));
    f.skip(8);
    f.caption(0, 18, QStringLiteral("Sorszám:"));
    f.value(18, QStringLiteral("sorsz"), 11);
    f.value(29, QStringLiteral("resz"), 6);
    // The period sits in the right column on the serial number's line.
    f.pair(kRight, kCaption2, QStringLiteral("Jelentési időszak:"), QStringLiteral("idoszak"), width);
    f.next();
    f.rule();
    f.skip(2);

    // The caption text is empty here because it comes from Lap::QRLabel4 in beforePrint, since its
    // wording depends on the period.
    f.left(QString(), QStringLiteral("intkod"), QStringLiteral("QRLabel4"));
    f.caption(kRight, kCaption2, QStringLiteral("Megyekód és megnevezése:"));
    f.value(kRight + kCaption2, QStringLiteral("megye"), 6);
    f.value(kRight + kCaption2 + 6, QStringLiteral("mnev"), width - kRight - kCaption2 - 6);
    f.next();
    f.left(QString(), QStringLiteral("szszam"), QStringLiteral("QRLabel6"));
    // The caption field "fk" and the value "fk_m" are both hidden for sheets without ujAdatok. The
    // same pattern applies to at, tk and ap below.
    f.right(QStringLiteral("finanszírozási kód:"), QStringLiteral("fk_m"), QStringLiteral("fk"));
    f.next();
    f.whole(QStringLiteral("megnevezése:"), QStringLiteral("inte"));
    f.next();
    f.whole(QStringLiteral("címe:"), QStringLiteral("szcim"));
    f.next();
    f.rule();
    f.skip(2);

    f.left(QStringLiteral("A beteg neve:"), QStringLiteral("nev"));
    f.right(QStringLiteral("Neme:"), QStringLiteral("nem"));
    f.next();
    f.whole(QStringLiteral("címe:"), QStringLiteral("bcim"));
    f.next();
    f.caption(0, kCaption, QStringLiteral("születési helye, ideje:"));
    f.value(kCaption, QStringLiteral("szulh"), 45);
    // Starts 1 mm after the 45 mm birthplace value.
    f.value(kCaption + 46, QStringLiteral("szuli"), 20);
    f.next();
    f.left(QStringLiteral("társadalombiztosítási azonosítója:"), QStringLiteral("taj"));
    f.right(QStringLiteral("Azonosító típus:"), QStringLiteral("at_m"), QStringLiteral("at"));
    f.next();
    f.left(QStringLiteral("Térítési kategória:"), QStringLiteral("tk_m"), QStringLiteral("tk"));
    f.right(QStringLiteral("Állampolgárság:"), QStringLiteral("ap_m"), QStringLiteral("ap"));
    f.next();
    f.left(QStringLiteral("Területi pótlék:"), QStringLiteral("tp"));
    f.next();
    f.rule();
    f.skip(2);

    f.bno(QStringLiteral("Fekvőbeteg-intézeti ápolást indokló diagnózis:"), QStringLiteral("bnoki"),
          QStringLiteral("bno1n"));
    f.pair(0, kWide, QStringLiteral("Fekvőbeteg-intézeti ápolási napok száma:"), QStringLiteral("apnap"), width);
    f.next();
    f.pair(0, kWide, QStringLiteral("Fekvőbeteg-intézetből történt elbocsátás napja:"), QStringLiteral("elb"), width);
    f.next();
    f.bno(QStringLiteral("Alapbetegség:"), QStringLiteral("bnorov"), QStringLiteral("bno5n"));
    f.bno(QStringLiteral("Kísérő betegség:"), QStringLiteral("bnomell"), QStringLiteral("bno4n"));
    f.bno(QStringLiteral("Szakápolást indokló fődiagnózis"), QStringLiteral("bnofo"), QStringLiteral("bno3n"));
    f.bno(QStringLiteral("Ellátást befolyásoló tényező:"), QStringLiteral("bnoell"), QStringLiteral("bno6n"));
    f.rule();
    f.skip(2);

    f.left(QStringLiteral("A szakápolásba vételének időpontja:"), QStringLiteral("szakvet"));
    f.right(QStringLiteral("Ápolási eset lezárásának ideje:"), QStringLiteral("lezdat"));
    f.next();
    f.left(QStringLiteral("Elrendelt vizitek száma:"), QStringLiteral("elvizdb"));
    f.right(QStringLiteral("Eddig elszámolt vizitek száma:"), QStringLiteral("elszviz"));
    f.next();
    f.left(QStringLiteral("Hányadik folyamatos elrendelés:"), QStringLiteral("elszam"));
    f.next();
    f.left(QStringLiteral("Elrendelő orvos neve:"), QStringLiteral("orv1"));
    f.right(QStringLiteral("Pecsétszáma:"), QStringLiteral("orvoskod"));
    f.next();
    f.left(QStringLiteral("Javaslatot tevő orvos neve:"), QStringLiteral("orv2"));
    f.right(QStringLiteral("Pecsétszáma:"), QStringLiteral("jorvkod"));
    f.next();
    // Up to two lines of nurse names.
    f.caption(0, kCaption, QStringLiteral("Ellátást végző(k) neve"));
    // Two lines high with wrapping, so skip moves past both lines instead of next.
    f.value(kCaption, QStringLiteral("apnev"), width - kCaption, band::Overflow::Wrap, 2 * kLine);
    f.skip(2 * kLine);
    f.whole(QStringLiteral("Elvégzett tevékenységek:"), QStringLiteral("tevkodok"));
    f.next();
    f.caption(0, kCaption, QStringLiteral("A beteg állapota:"));
    f.value(kCaption, QStringLiteral("onk"), 6);
    f.value(kCaption + 6, QStringLiteral("onksz"), 80);
    f.next();
    f.skip(2);

    // The grid starts at the cursor after the 2 mm skip. Its frame ends at top + 17 lines + 1, and
    // the header's height leaves 2 mm below that.
    dayGrid(h, f.y(), width);
    h.setHeight(f.y() + kLine * 17 + 3);
}

void footer(band::Band& b, double width) {
    // A fixed 26 mm footer. The signature lines sit at 18 mm with their captions just below them.
    b.setHeight(26);
    b.line({0, 0.5, width, 0.5}, 0.3);
    b.caption({0, 2, 45, kLine}, QStringLiteral("A vizitek száma összesen:"), band::Align::Left, font(9));
    b.field(QStringLiteral("szviz"), {45, 2, 20, kLine}, band::Align::Left, font(9, true));
    b.caption({kRight, 2, 15, kLine}, QStringLiteral("Dátum:"), band::Align::Left, font(9));
    // Filled by the band engine from the print date rather than from the sheet, so no hook sets
    // it.
    b.field(QStringLiteral("datum"), {kRight + 15, 2, 30, kLine}, band::Align::Left, font(9)).source =
        band::Source::PrintDate;
    b.line({0, 18, 75, 18});
    b.caption({0, 19, 75, kLine}, QStringLiteral("Szolgáltató cégszerű aláírása"), band::Align::Center, font(8));
    b.line({width - 75, 18, width, 18});
    b.caption({width - 75, 19, 75, kLine}, QStringLiteral("Ellátást végző(k) aláírása"), band::Align::Center, font(8));
}

} // namespace

band::Report report(const std::vector<Lap>& lapok, const QString& version) {
    band::Report r;
    // One row per sheet. Each row index selects its Lap in the shared copy.
    r.rows = lapok.size();
    const double width = r.page.contentWidth();
    // The report is previewed after the caller's data may be gone: it keeps its own copy.
    auto data = std::make_shared<const std::vector<Lap>>(lapok);

    r.pageHeader.setHeight(pageparts::kProgramLineHeight + 1);
    pageparts::programLine(r.pageHeader, width, version);

    // One group per sheet, each on its own page; its header is the whole form. The sheets are rows of
    // their own, so the layout never walks day rows.
    band::Group g;
    // The '|' separators keep keys apart when texts run together: serial "1" with part "23"
    // differs from serial "12" with part "3".
    g.key = [data](std::size_t row) {
        const Lap& l = (*data)[row];
        return l.intkod + u'|' + l.sorsz + u'|' + l.resz + u'|' + l.idoszak;
    };
    g.newPage = true;
    header(g.header, width);
    g.header.beforePrint = [data](band::Band& b, const band::Cursor& at) {
        const Lap& lap = (*data)[at.row];
        for (const auto& [name, text] : kFields)
            b.set(QString::fromLatin1(name), lap.*text);
        // The four newer data items are shown with both caption and value only on sheets with
        // ujAdatok set.
        for (const char* name : {"fk", "fk_m", "at", "at_m", "tk", "tk_m", "ap", "ap_m"})
            b.show(QString::fromLatin1(name), lap.ujAdatok);
        // All 31 days are set on every sheet, so days beyond the sheet's month get the empty texts
        // from Lap instead of keeping the previous page's values.
        for (std::size_t d = 0; d < lap.napok.size(); ++d) {
            const Nap& n = lap.napok[d];
            const QString day = QString::number(d + 1);
            b.set(QStringLiteral("qapdat") + day, n.datum);
            b.set(QStringLiteral("qellt") + day, n.ellt);
            b.set(QStringLiteral("qtevk") + day, n.tevk);
            b.set(QStringLiteral("qaptaj") + day, n.aptaj);
        }
    };
    footer(g.footer, width);
    // The visit total comes from the same row as the header above it.
    g.footer.beforePrint = [data](band::Band& b, const band::Cursor& at) {
        b.set(QStringLiteral("szviz"), (*data)[at.row].szviz);
    };
    r.groups.push_back(std::move(g));

    pageparts::pageFooter(r.pageFooter, width);
    return r;
}

} // namespace elszl
