/*
 * Builds the printed dispatch summary from an Adatok. report stacks a page header with the
 * provider and sheet counts, a group header with the visits per activity code, a detail band with
 * the billing class table, a summary band with the totals, and the shared footer. Each band is
 * placed in millimetres with a running y cursor when it is built. Its values go into named labels
 * only in its beforePrint closure, which holds its own copy of the figures. A name used in a set
 * call must therefore match the name the label was built with.
 */
#include "havil.h"

#include "pageparts.h"
#include "reports/band/format.h"

#include <memory>

namespace havil {

namespace {

constexpr double kLine = 5;

band::Font font(double size, bool bold = false) {
    band::Font f;
    f.pointSize = size;
    f.bold = bold;
    return f;
}

QString count(qint64 n) {
    return QString::number(n);
}

QString forint(double ft) {
    return band::format::delphi(QStringLiteral("%10.0n"), ft);
}

// Every class code of a section must be in the class list that adatok builds for the same layout,
// since Adatok::osztaly throws for any other.
struct Section {
    const char* title;
    std::vector<const char*> classes;
    const char* total; // the "Összesen:" row's number in Thavil2
};

// The caption follows the ability digit, the code's last character: 1 needs full care, 2 needs
// help, and 3 or any other digit is self-sufficient.
const char* rowCaption(const QString& kod) {
    switch (kod.back().digitValue()) {
    case 1:
        return "A beteg teljes ápolásra szorult";
    case 2:
        return "A beteg segítségre szorult";
    default:
        return "A beteg önellátó";
    }
}

std::vector<Section> sections(bool regi) {
    // Only the layout from 2009.01 has the "Összesen:" rows.
    if (regi)
        return {{"Szakápolás 1-14 vizitig", {"121", "122", "123"}, nullptr},
                {"Szakápolás 15 vizittől", {"221", "222", "223"}, nullptr},
                {"Szakirányú 1-14 vizitig", {"141", "142"}, nullptr},
                {"Szakirányú 15 vizittől", {"241", "242"}, nullptr}};
    // total names the labels of the totals row: "1" gives oviz1, oviz1t and ft1. Classes 141 and
    // 142 here also hold the continued orders.
    return {{"Szakápolás 1-14 vizitig", {"121", "122", "123"}, "1"},
            {"Szakápolás 15 vizittől", {"221", "222", "223"}, "2"},
            {"Szakirányú tevékenységi vizit", {"141", "142"}, "4"}};
}

// Columns of the class sections (mm from the left).
constexpr double kMultiplier = 75, kVisits = 100, kSupplemented = 130, kAmount = 160;

// The captions and fields are stacked from y = 8 mm, under the program line. pair sets a 9-point
// caption beside a bold value; given a captionName, it makes the caption a named field so
// beforePrint can choose its text.
void pageHeader(band::Band& h, double width, const Adatok& a, int elrsz, const QString& version) {
    pageparts::programLine(h, width, version);
    double y = 8;
    h.caption({0, y, width, 7}, QStringLiteral("Havi összesítő jelentés otthoni szakápolási vizitekről"),
              band::Align::Center, font(13, true));
    y += 10;
    const auto pair = [&](double x, double captionWidth, const QString& caption, const QString& name, double valueWidth,
                          const QString& captionName = {}) {
        if (captionName.isEmpty())
            h.caption({x, y, captionWidth, kLine}, caption, band::Align::Left, font(9));
        else
            h.field(captionName, {x, y, captionWidth, kLine}, band::Align::Left, font(9)).text = caption;
        h.field(name, {x + captionWidth, y, valueWidth, kLine}, band::Align::Left, font(9, true));
    };
    // The code and contract captions start blank: their text depends on the period and is set at
    // print time.
    pair(0, 55, QString(), QStringLiteral("intkod"), 35, QStringLiteral("QRLabel4"));
    pair(95, 45, QStringLiteral("Megyekód és megnevezése:"), QStringLiteral("megye"), 6);
    // The county name follows the six-millimetre code field: 95 + 45 = 140, plus 6 gives 146.
    h.field(QStringLiteral("mnev"), {146, y, width - 146, kLine}, band::Align::Left, font(9, true));
    y += kLine;
    pair(0, 55, QString(), QStringLiteral("szszam"), 35, QStringLiteral("QRLabel6"));
    y += kLine;
    pair(0, 55, QStringLiteral("megnevezése:"), QStringLiteral("INTE"), width - 55);
    y += kLine;
    pair(0, 55, QStringLiteral("címe:"), QStringLiteral("szcim"), width - 55);
    y += kLine + 2;
    // The value box runs from 55 to 73 mm, so the "hó" caption follows it; beforePrint adds a
    // trailing dot to the period text.
    pair(0, 55, QStringLiteral("Elszámolási időszak:"), QStringLiteral("Lido"), 18);
    h.caption({73, y, 10, kLine}, QStringLiteral("hó"), band::Align::Left, font(9));
    y += kLine + 2;
    h.caption({0, y, 90, kLine}, QStringLiteral("Az elszámolt időszakra beküldött"), band::Align::Left, font(9));
    y += kLine;
    pair(0, 70, QStringLiteral("\"Egyéni elszámolási lap\"-ok száma:"), QStringLiteral("elszsz"), 20);
    y += kLine;
    pair(0, 70, QStringLiteral("\"Szakápolási elrendelő lap\"-ok száma:"), QStringLiteral("elrsz"), 20);
    y += kLine + 2;
    h.caption({0, y, width, kLine},
              QStringLiteral("Az elvégzett tevékenységek a 20/1996. NM rendelet 1.sz.mell.szerinti ellátható "
                             "feladatokból"),
              band::Align::Left, font(9));
    y += kLine;
    h.setHeight(y + 1);

    // ZORV captions apply only in the new layout and from 2017.01, by text comparison; the old
    // layout always names ZUF, and its code caption has no colon.
    const bool zorv = !a.regi && a.idoszak >= QLatin1String("2017.01");
    const QString elrszText = count(elrsz);
    // The closure copies the whole Adatok, so the returned report does not refer to the caller's
    // object.
    h.beforePrint = [a, zorv, elrszText](band::Band& b, const band::Cursor&) {
        if (a.regi) {
            b.set(QStringLiteral("QRLabel4"), QStringLiteral("Szolgáltató ZUF kódja"));
            b.set(QStringLiteral("QRLabel6"), QStringLiteral("Szolgáltató ZUF szerződésszáma:"));
        } else {
            b.set(QStringLiteral("QRLabel4"),
                  zorv ? QStringLiteral("Szolgáltató ZORV kódja:") : QStringLiteral("Szolgáltató ZUF kódja:"));
            b.set(QStringLiteral("QRLabel6"), zorv ? QStringLiteral("Szolgáltató ZORV szerződésszáma:")
                                                   : QStringLiteral("Szolgáltató ZUF szerződésszáma:"));
        }
        b.set(QStringLiteral("intkod"), a.intkod);
        b.set(QStringLiteral("megye"), a.megye);
        b.set(QStringLiteral("mnev"), a.mnev);
        b.set(QStringLiteral("szszam"), a.szszam);
        b.set(QStringLiteral("INTE"), a.inte);
        b.set(QStringLiteral("szcim"), a.szcim);
        b.set(QStringLiteral("Lido"), a.idoszak + QLatin1Char('.'));
        b.set(QStringLiteral("elszsz"), count(a.lapszam));
        b.set(QStringLiteral("elrsz"), elrszText);
    };
}

// The activity codes 1..11 with their visit counts.
void activities(band::Band& g, double width, const Adatok& a) {
    const double column = width / 11;
    for (int code = 1; code <= 11; ++code) {
        const double x = (code - 1) * column;
        // Header labels are named QRLabel74, 76 ... 94, that is 74 + 2 x (code - 1); code 9 of the
        // new layout is named QRL9 instead, so beforePrint can blank it.
        const QString name =
            code == 9 && !a.regi ? QStringLiteral("QRL9") : QStringLiteral("QRLabel%1").arg(74 + 2 * (code - 1));
        g.field(name, {x, 1, column, kLine}, band::Align::Center, font(9, true)).text = QString::number(code);
        g.field(QStringLiteral("tev%1").arg(code), {x, 1 + kLine, column, kLine}, band::Align::Center, font(9));
        g.frame({x, 0.5, column, 2 * kLine + 1}, 0.2);
    }
    // 14 mm high: two 5 mm rows inside a frame that starts 0.5 mm down and ends at 11.5 mm.
    g.setHeight(2 * kLine + 4);
    // From 2009.09 code 9 is no longer reported.
    const bool noNine = !a.regi && a.idoszak >= QLatin1String("2009.09");
    // Only the visit array is copied into the closure. noNine is false in the old layout, the only
    // one without a QRL9 label.
    g.beforePrint = [tv = a.tv, noNine](band::Band& b, const band::Cursor&) {
        for (int code = 1; code <= 11; ++code)
            b.set(QStringLiteral("tev%1").arg(code), count(tv[size_t(code - 1)]));
        if (noNine) {
            b.set(QStringLiteral("QRL9"), QString());
            b.set(QStringLiteral("tev9"), QString());
        }
    };
}

// Each section has a two-row heading with four wrapped column captions, a rule, one row per class,
// a totals row in the new layout, and a 3 mm gap. The band is therefore 33 + 33 + 28 = 94 mm high
// in the new layout and 28 + 28 + 23 + 23 = 102 mm in the old.
void classTable(band::Band& d, double width, const Adatok& a) {
    double y = 0;
    const auto right = [&](const QString& name, double x, double w, bool bold = false) -> band::Label& {
        return d.field(name, {x, y, w, kLine}, band::Align::Right, font(9, bold));
    };
    for (const Section& s : sections(a.regi)) {
        d.caption({0, y, 75, kLine}, QString::fromUtf8(s.title), band::Align::Left, font(9, true));
        d.caption({kMultiplier, y, 25, kLine * 2}, QStringLiteral("Alapdíj szorzók"), band::Align::Right, font(8))
            .overflow = band::Overflow::Wrap;
        d.caption({kVisits, y, 27, kLine * 2}, QStringLiteral("Vizitek száma"), band::Align::Right, font(8)).overflow =
            band::Overflow::Wrap;
        d.caption({kSupplemented + 3, y, 27, kLine * 2}, QStringLiteral("Területi pótlékos vizitek száma"),
                  band::Align::Right, font(8))
            .overflow = band::Overflow::Wrap;
        d.caption({kAmount, y, width - kAmount, kLine * 2}, QStringLiteral("Vizitek össz. Ft"), band::Align::Right,
                  font(8))
            .overflow = band::Overflow::Wrap;
        y += kLine * 2;
        d.line({0, y, width, y}, 0.2);
        for (const char* c : s.classes) {
            const QString kod = QString::fromLatin1(c);
            d.caption({5, y, 70, kLine}, QString::fromUtf8(rowCaption(kod)), band::Align::Left, font(9));
            // The multiplier is fixed per class, so it is written as a caption when the band is
            // built, not at print time.
            d.caption({kMultiplier, y, 25, kLine}, band::format::delphi(QStringLiteral("%.1n"), a.osztaly(kod).szorzo),
                      band::Align::Right, font(9));
            // Field names carry the class code, with a trailing t for supplemented visits: viz122,
            // viz122t, ft122.
            right(QStringLiteral("viz") + kod, kVisits, 30);
            right(QStringLiteral("viz") + kod + u't', kSupplemented, 30);
            right(QStringLiteral("ft") + kod, kAmount, width - kAmount);
            y += kLine;
        }
        if (s.total) {
            const QString n = QString::fromLatin1(s.total);
            d.caption({5, y, 70, kLine}, QStringLiteral("Összesen:"), band::Align::Left, font(9, true));
            right(QStringLiteral("oviz") + n, kVisits, 30, true);
            right(QStringLiteral("oviz") + n + u't', kSupplemented, 30, true);
            right(QStringLiteral("ft") + n, kAmount, width - kAmount, true);
            y += kLine;
        }
        y += 3;
    }
    d.setHeight(y);

    // The closure rebuilds the same sections to find the labels and sums each section from its
    // classes. The amounts come from Osztaly::ft and so include the 10 % supplement; summed over
    // all sections they equal mvft + mtft.
    d.beforePrint = [a](band::Band& b, const band::Cursor&) {
        for (const Section& s : sections(a.regi)) {
            qint64 viz = 0, vizt = 0;
            double ft = 0;
            for (const char* c : s.classes) {
                const QString kod = QString::fromLatin1(c);
                const Osztaly& o = a.osztaly(kod);
                b.set(QStringLiteral("viz") + kod, count(o.viz));
                b.set(QStringLiteral("viz") + kod + u't', count(o.vizt));
                b.set(QStringLiteral("ft") + kod, forint(o.ft(a.alapert)));
                viz += o.viz;
                vizt += o.vizt;
                ft += o.ft(a.alapert);
            }
            // Old-layout sections are summed too, but no totals are printed for them.
            if (s.total) {
                const QString n = QString::fromLatin1(s.total);
                b.set(QStringLiteral("oviz") + n, count(viz));
                b.set(QStringLiteral("oviz") + n + u't', count(vizt));
                b.set(QStringLiteral("ft") + n, forint(ft));
            }
        }
    };
}

// The date and the signature rule come first, then the total visits beside the three amount lines,
// and the change counters below.
void summary(band::Band& s, double width, const Adatok& a) {
    double y = 4;
    s.caption({0, y, 15, kLine}, QStringLiteral("Dátum:"), band::Align::Left, font(9));
    s.field(QStringLiteral("zdatum"), {15, y, 30, kLine}, band::Align::Left, font(9));
    s.line({width - 75, y + 4, width, y + 4});
    s.caption({width - 75, y + 5, 75, kLine}, QStringLiteral("Szolgáltató cégszerű aláírása"), band::Align::Center,
              font(8));
    y += 2 * kLine + 2;
    // Each line has a 45 mm caption, a 25 mm right-aligned bold value and a unit box at x + 71.
    const auto line = [&](double x, const QString& caption, const QString& name, const QString& unit) {
        s.caption({x, y, 45, kLine}, caption, band::Align::Left, font(9));
        s.field(name, {x + 45, y, 25, kLine}, band::Align::Right, font(9, true));
        s.caption({x + 71, y, 10, kLine}, unit, band::Align::Left, font(9));
    };
    line(0, QStringLiteral("Mindösszesen vizitszám:"), QStringLiteral("ovizit"), QStringLiteral("db"));
    line(95, QStringLiteral("eFt:"), QStringLiteral("osszft"), QString());
    y += kLine;
    line(95, QStringLiteral("ebből vizitdíj:"), QStringLiteral("vizft"), QStringLiteral("eFt"));
    y += kLine;
    line(95, QStringLiteral("területi pótlék:"), QStringLiteral("tpft"), QStringLiteral("eFt"));
    y += kLine + 2;
    line(0, QStringLiteral("Korrekciós vizitszám:"), QStringLiteral("kvizit"), QStringLiteral("db"));
    y += kLine;
    line(0, QStringLiteral("Sztornózott vizitszám:"), QStringLiteral("svizit"), QStringLiteral("db"));
    y += kLine;
    line(0, QStringLiteral("Pótvizit száma:"), QStringLiteral("pvizit"), QStringLiteral("db"));
    y += kLine;
    s.setHeight(y + 1);

    // Amounts print in thousand forints with one decimal: mvft 63000 and mtft 1800 give 63 for
    // vizft, 1.8 for tpft and 64.8 for osszft.
    s.beforePrint = [a](band::Band& b, const band::Cursor&) {
        const auto n0 = [](double v) { return band::format::delphi(QStringLiteral("%10.0n"), v); };
        const auto n1 = [](double v) { return band::format::delphi(QStringLiteral("%10.1n"), v); };
        b.set(QStringLiteral("zdatum"), a.zdatum);
        b.set(QStringLiteral("ovizit"), n0(double(a.oviz)));
        b.set(QStringLiteral("osszft"), n1(a.oeft()));
        b.set(QStringLiteral("vizft"), n1(a.mvft / 1000));
        b.set(QStringLiteral("tpft"), n1(a.mtft / 1000));
        b.set(QStringLiteral("kvizit"), n0(double(a.kviz)));
        // Cancelled visits are negative in Adatok and print with their sign.
        b.set(QStringLiteral("svizit"), n0(double(a.sviz)));
        b.set(QStringLiteral("pvizit"), n0(double(a.pviz)));
    };
}

} // namespace

// The band order is page header, one group whose header holds the activity codes, the class table
// as detail, the summary, and the footer.
band::Report report(const Adatok& adatok, int elrsz, const QString& version) {
    band::Report r;
    // The bands walk the period's figures themselves: every band prints once.
    r.rows = 1;
    const double width = r.page.contentWidth();
    pageHeader(r.pageHeader, width, adatok, elrsz, version);
    band::Group g;
    // The key is the same for every row, so there is a single group, and its header prints the
    // activity block once, before the class table.
    g.key = [](std::size_t) { return QString(); };
    activities(g.header, width, adatok);
    r.groups.push_back(std::move(g));
    classTable(r.detail, width, adatok);
    summary(r.summary, width, adatok);
    pageparts::pageFooter(r.pageFooter, width);
    return r;
}

} // namespace havil
