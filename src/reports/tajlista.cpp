/*
 * Builds the TAJ check list in two passes, then its band report. tajlis first sums lapb visits per
 * sheet into a hash keyed by period, sheet number and part. It joins each sheet's distinct
 * activity codes and spreads the visits over the nine slots. It then reads the sheets themselves
 * and attaches those sums through the same key. report copies the rows into shared storage that
 * the band callbacks index by cursor row, and keeps running totals that the group header zeroes,
 * each detail row adds to and the group footer prints.
 */
#include "tajlista.h"

#include "pageparts.h"
#include "reports/band/fit.h"
#include "reports/band/fonts.h"
#include "reports/band/format.h"
#include "sql/database.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace tajlista {

// The Beteg title names no provider; the others start with its code and name. For Valasztott with
// from "2001.03" and id "2001.06" the title ends in "2001.03-2001.06 időszakban".
QString cim(const Szuro& szuro) {
    const QString provider = QStringLiteral("TAJ számos ellenőrző lista a ") + szuro.intkod + u' ' + szuro.inte +
                             QStringLiteral(" szolgáltató betegeiről ");
    switch (szuro.valasztas) {
    case Valasztas::Beteg:
        return QStringLiteral("Egy betegre vonatkozó TAJ-szám szerinti ellenőrző lista 1999. 04 hónaptól");
    case Valasztas::Teljes:
        return provider + QStringLiteral("1999. 04 hónaptól");
    case Valasztas::Aktualis:
        return provider + szuro.id + QStringLiteral(" időszakban");
    case Valasztas::Valasztott:
        return provider + szuro.from + u'-' + szuro.id + QStringLiteral(" időszakban");
    }
    // Reached only for a value outside the four cases; it gives an empty title.
    return {};
}

// Care type 2 takes slots 0–2 by state 1–3, and types 4–6 take two slots each for states 1 and 2.
// For example, elltip 5 and onkep 2 give 3 + 1*2 + 1 = 6, the v52 slot.
std::optional<std::size_t> slot(int elltip, int onkep) {
    if (elltip == 2 && onkep >= 1 && onkep <= 3)
        return static_cast<std::size_t>(onkep - 1);
    if (elltip >= 4 && elltip <= 6 && (onkep == 1 || onkep == 2))
        return static_cast<std::size_t>(3 + (elltip - 4) * 2 + (onkep - 1));
    // Any other combination, such as state 3 with types 4–6, adds to no slot.
    return std::nullopt;
}

// Codes are kept separated by spaces; an empty list simply becomes the code.
QString kodhozzaad(const QString& kodok, const QString& kod) {
    if (kodok.isEmpty())
        return kod;
    // Whole codes: "1" is not already there because "11" is.
    if (kodok.split(u' ', Qt::SkipEmptyParts).contains(kod))
        return kodok;
    // New codes go last, so the list keeps the order of the calls, which tajlis makes in code
    // order per sheet.
    return kodok + u' ' + kod;
}

namespace {

// The choice's condition on the sheet table `a` and its bound values.
struct Condition {
    // Fragment appended to the fixed where clause of both queries, with placeholders numbered from
    // 1.
    QString text;
    // Values for ?1 and ?2, in that order.
    QStringList values;
};

// Each choice filters one column of lap a, except Valasztott, which bounds the period on both
// sides.
Condition condition(const Szuro& szuro) {
    switch (szuro.valasztas) {
    case Valasztas::Beteg:
        return {QStringLiteral(" and a.taj=?1"), {szuro.taj}};
    case Valasztas::Teljes:
        return {QStringLiteral(" and a.intkod=?1"), {szuro.intkod}};
    case Valasztas::Aktualis:
        return {QStringLiteral(" and a.idoszak=?1"), {szuro.id}};
    case Valasztas::Valasztott:
        return {QStringLiteral(" and a.idoszak>=?1 and a.idoszak<=?2"), {szuro.from, szuro.id}};
    }
    // A value outside the cases adds no filter and binds nothing.
    return {};
}

// Placeholder i+1 gets values[i], matching the ?1, ?2 numbering of Condition.
void bindAll(sql::Query& q, const QStringList& values) {
    for (int i = 0; i < values.size(); ++i)
        q.bind(i + 1, values[i]);
}

// Joins period, sheet number and part with '|', so the visit sums and the sheet rows meet on equal
// text. A null part becomes an empty segment.
QString key(const QVariant& idoszak, const QVariant& sorsz, const QVariant& resz) {
    return idoszak.toString() + u'|' + sorsz.toString() + u'|' + resz.toString();
}

// Per-sheet accumulator: the code list and the visit sums per slot, which start at zero.
struct Tev {
    QString kodok;
    std::array<qint64, kSlots> v{};
};

} // namespace

// Both queries append the same condition, so the visit sums and the sheet rows cover the same
// sheets.
std::vector<Lap> tajlis(sql::Database& db, const Szuro& szuro) {
    const Condition cond = condition(szuro);

    // Visits per sheet, code, care type and state, in code order so that the codes read in that order.
    QHash<QString, Tev> visits;
    {
        // "a.resz is b.resz" matches parts that are both null as well as equal ones. Grouping by
        // code, care type and state gives one summed row per combination.
        sql::Query q(db, QStringLiteral("select b.idoszak,b.sorsz,b.resz,b.tevkod,b.elltip,b.onkep,"
                                        "sum(b.vizitdb) as vizit from lap a, lapb b "
                                        "where a.sorsz=b.sorsz and a.resz is b.resz and a.idoszak=b.idoszak "
                                        "and a.idoszak>'1999.04'") +
                             cond.text +
                             QStringLiteral(" group by a.taj,b.idoszak,b.sorsz,b.resz,b.tevkod,b.elltip,b.onkep "
                                            "order by a.taj,b.idoszak,b.sorsz,b.resz,b.tevkod,b.elltip,b.onkep"));
        bindAll(q, cond.values);
        while (q.next()) {
            // operator[] creates an empty Tev the first time a sheet is met.
            Tev& t = visits[key(q.value(0), q.value(1), q.value(2))];
            const QString kod = q.value(3).toString().trimmed();
            // Blank codes are skipped, so they add no empty entry to the list.
            if (!kod.isEmpty())
                t.kodok = kodhozzaad(t.kodok, kod);
            // Visits of a combination without a slot are dropped. The rest add up across the
            // sheet's rows.
            if (const auto s = slot(q.value(4).toInt(), q.value(5).toInt()))
                t.v[*s] += q.value(6).toLongLong();
        }
    }

    // The inner joins keep only sheets with an elrend record and a beteg patient. The BNO names
    // come through left joins, so an unknown code leaves the name empty.
    sql::Query q(db, QStringLiteral("select a.taj,b.nev,a.intkod,a.idoszak,a.sorsz,a.resz,a.elszam,c.engszam,"
                                    "c.szakvet,a.lezdat,a.bnorov,n1.nev,a.bnofo,n2.nev,a.szviz "
                                    "from lap a join elrend c on a.sorsz=c.sorsz and a.resz is c.resz "
                                    "and a.idoszak=c.idoszak join beteg b on a.taj=b.taj "
                                    "left join bnotorzs n1 on n1.kod10=a.bnorov "
                                    "left join bnotorzs n2 on n2.kod10=a.bnofo "
                                    "where a.idoszak>'1999.04'") +
                         cond.text + QStringLiteral(" order by a.taj,a.idoszak,a.sorsz,a.resz"));
    bindAll(q, cond.values);
    std::vector<Lap> rows;
    while (q.next()) {
        Lap l;
        l.taj = q.value(0).toString();
        l.nev = q.value(1).toString();
        l.intkod = q.value(2).toString();
        l.idoszak = q.value(3).toString();
        // Sheet number and part are concatenated without a separator.
        l.lapsz = q.value(4).toString() + q.value(5).toString();
        l.elszam = band::format::text(q.value(6));
        // The value is converted to a number first, so a null or non-numeric engszam reaches the
        // mask as 0.
        l.engszam = band::format::mask(QStringLiteral("####"), q.value(7).toDouble());
        l.szakvet = band::format::text(q.value(8));
        l.lezdat = band::format::text(q.value(9));
        l.bnorov = q.value(10).toString();
        // Trimmed, so trailing blanks neither print nor count in nameLines' wrap.
        l.bno1n = q.value(11).toString().trimmed();
        l.bnofo = q.value(12).toString();
        l.bno2n = q.value(13).toString().trimmed();
        l.szviz = q.value(14).toLongLong();
        // Looked up by the same three columns the first query grouped on. A sheet with no lapb
        // rows keeps empty codes and zero visits.
        const auto t = visits.constFind(key(q.value(3), q.value(4), q.value(5)));
        if (t != visits.constEnd()) {
            l.tvkod = t->kodok;
            l.v = t->v;
        }
        rows.push_back(std::move(l));
    }
    return rows;
}

// The checks run in order, and the first failing one returns its message with an empty period. For
// example, "200113" passes the length, number and lower-bound checks but fails on month 13, while
// "200107" gives "2001.07".
Kezdet kezdet(const QString& id1) {
    if (id1.size() < 6)
        return {QStringLiteral("Ez még kevés lesz ..."), {}};
    bool ok = false;
    id1.toInt(&ok);
    if (!ok)
        return {QStringLiteral("Számokkal kéne megoldani ..."), {}};
    // This is a text comparison; with at least six digits, "199812" sorts before "199904" and is
    // refused.
    if (id1 < QLatin1String("199904"))
        return {QStringLiteral("Nem adhat meg 1999.04 hónál kisebb dátumot!"), {}};
    const int month = id1.mid(4, 2).toInt(&ok);
    if (!ok || month < 1 || month > 12)
        return {QStringLiteral("Csak 12 hónap van egy évben sajna ..."), {}};
    return {{}, id1.left(4) + u'.' + id1.mid(4, 2)};
}

namespace {

// Zero prints blank, so empty slots and totals stay clear; other counts go through format::delphi.
QString count(qint64 n) {
    return n == 0 ? QString() : band::format::delphi(QStringLiteral("%4.0n"), static_cast<double>(n));
}

// Suffixes of the slot field names; index i names the slot that slot() returns as i.
const std::array<const char*, kSlots> kSlotNames = {"21", "22", "23", "41", "42", "51", "52", "61", "62"};

// The detail row: two lines of 4 mm, more when a BNO name needs them.
constexpr double kRowLine = 4;
// The least height of a detail row; beforePrint raises it only when a BNO name wraps.
constexpr double kRowHeight = 8;
// Width of both BNO name columns. nameLines wraps against the same value, so the line count
// matches the box.
constexpr double kNameWidth = 59;

// The lines a BNO name takes in its column at its own size.
int nameLines(const band::Label& name) {
    // An empty name still takes one line, which keeps BNO 2 on the row's second line.
    if (name.text.isEmpty())
        return 1;
    // Wrapped in the label's own font and point size, so the count follows the font it prints in.
    return static_cast<int>(band::wrap(name.text, name.font, name.font.pointSize, kNameWidth).size());
}

} // namespace

// The callbacks hold a copy of rows and a Totals block through shared pointers, so the Report does
// not depend on the caller's vector.
band::Report report(const std::vector<Lap>& rows, const QString& cim, const QString& version) {
    band::Report r;
    r.page.orientation = band::Orientation::Landscape;
    r.printIfEmpty = true;
    r.rows = rows.size();
    const double width = r.page.contentWidth(); // 277 mm
    const auto data = std::make_shared<const std::vector<Lap>>(rows);
    struct Totals {
        qint64 szviz = 0;
        std::array<qint64, kSlots> v{};
    };
    const auto totals = std::make_shared<Totals>();
    // Zeroed before each print run, so a report laid out again does not carry over old totals.
    r.beforePrint = [totals] { *totals = {}; };

    band::Font bold;
    bold.bold = true;
    bold.pointSize = 11;
    band::Font small;
    small.pointSize = 7;
    band::Font rowFont;
    rowFont.pointSize = 8;

    // Columns (mm): period, sheet / order, codes, permission, start, close, BNO code and name, visits and the
    // nine slots.
    const double xIdo = 0, xLap = 15, xKod = 33, xEng = 63, xKezd = 75, xLez = 93, xBno = 111, xNev = 123, xOssz = 183,
                 xSlot = 197, wSlot = 8.8;

    band::Band& head = r.pageHeader;
    // Tall enough for the program line, the title, the captions down to 32 mm and the rule at 34
    // mm.
    head.setHeight(36);
    pageparts::programLine(head, width, version);
    head.field(QStringLiteral("cim"), {0, 6, width, 7}, band::Align::Left, bold).text = cim;
    // Every caption uses the small font and wraps within its box.
    const auto caption = [&](double x, double y, double w, double h, const QString& text,
                             band::Align align = band::Align::Left) {
        head.caption({x, y, w, h}, text, align, small).overflow = band::Overflow::Wrap;
    };
    caption(0, 15, 30, 4, QStringLiteral("TAJ-szám"));
    caption(30, 15, 60, 4, QStringLiteral("Beteg neve"));
    caption(xIdo, 20, 15, 4, QStringLiteral("Időszak"));
    caption(xLap, 20, 18, 4, QStringLiteral("Lap /"));
    caption(xLap, 24, 18, 8, QStringLiteral("/ Elrendelés szám"));
    caption(xKod, 20, 30, 8, QStringLiteral("Fő tev.kódok"));
    caption(xEng - 0.5, 20, 12.5, 8, QStringLiteral("Eng.szám"));
    caption(xKezd, 20, 18, 4, QStringLiteral("Kezdet"));
    caption(xLez, 20, 18, 4, QStringLiteral("Lezárás"));
    caption(xBno, 20, 12, 4, QStringLiteral("BNO 1"));
    caption(xBno, 24, 12, 4, QStringLiteral("BNO 2"));
    caption(xNev, 20, 60, 4, QStringLiteral("Megnevezés"));
    caption(xOssz, 20, 14, 12, QStringLiteral("Összes vizit-szám"), band::Align::Right);
    caption(xSlot, 15, wSlot * 3, 8, QStringLiteral("Szakápolás"), band::Align::Center);
    caption(xSlot + wSlot * 3, 15, wSlot * 6, 4, QStringLiteral("Szakirányú szolgáltatás"), band::Align::Center);
    caption(xSlot + wSlot * 3, 19, wSlot * 2, 8, QStringLiteral("gyógytorna"), band::Align::Center);
    caption(xSlot + wSlot * 5, 19, wSlot * 2, 8, QStringLiteral("fiziotherápia"), band::Align::Center);
    caption(xSlot + wSlot * 7, 19, wSlot * 2, 8, QStringLiteral("logopédia"), band::Align::Center);
    for (int i = 0; i < kSlots; ++i) {
        // The slot captions show the patient state: 1., 2., 3. over the first three slots, then
        // 1., 2. for each pair. For i = 6, (6-3)%2+1 = 2.
        const int state = i < 3 ? i + 1 : (i - 3) % 2 + 1;
        caption(xSlot + wSlot * i, 28, wSlot, 4, QStringLiteral("%1.").arg(state), band::Align::Right);
    }
    head.line({0, 34, width, 34});

    band::Group g;
    // Consecutive rows with the same TAJ form one group, which relies on tajlis returning rows
    // ordered by TAJ.
    g.key = [data](std::size_t row) { return (*data)[row].taj; };
    g.header.setHeight(6);
    g.header.field(QStringLiteral("taj"), {0, 1, 30, 5}, band::Align::Left, bold);
    g.header.field(QStringLiteral("nev"), {30, 1, 90, 5}, band::Align::Left, bold);
    // A patient whose sheets go on over a page starts the next page with the TAJ and name again, followed by
    // "(folyt.)".
    g.header.field(QStringLiteral("folyt"), {0, 1, 25, 5}, band::Align::Left, bold).text = QStringLiteral("(folyt.)");
    // Hidden here; continuedLabel names it as the label the repeated header shows.
    g.header.show(QStringLiteral("folyt"), false);
    g.repeatHeader = true;
    g.continuedLabel = QStringLiteral("folyt");
    // Fills TAJ and name from the cursor's row, places "(folyt.)" 2 mm after the printed name (its
    // width capped at the 90 mm box), and zeroes the running totals.
    g.header.beforePrint = [data, totals, bold](band::Band& b, const band::Cursor& at) {
        b.set(QStringLiteral("taj"), (*data)[at.row].taj);
        b.set(QStringLiteral("nev"), (*data)[at.row].nev);
        const double name = std::min(90.0, band::fonts::width(bold, bold.pointSize, (*data)[at.row].nev));
        b.label(QStringLiteral("folyt")).box.moveLeft(30 + name + 2);
        totals->szviz = 0;
        totals->v = {};
    };
    g.footer.setHeight(6);
    g.footer.field(QStringLiteral("oszviz"), {xOssz, 0, 13, 5}, band::Align::Right, rowFont);
    for (int i = 0; i < kSlots; ++i)
        g.footer.field(QStringLiteral("tv") + QLatin1String(kSlotNames[static_cast<std::size_t>(i)]),
                       {xSlot + wSlot * i, 0, wSlot, 5}, band::Align::Right, rowFont);
    g.footer.line({0, 5.5, width, 5.5});
    // Prints the totals the detail rows have added since the header last zeroed them.
    g.footer.beforePrint = [totals](band::Band& b, const band::Cursor&) {
        b.set(QStringLiteral("oszviz"), count(totals->szviz));
        for (std::size_t i = 0; i < kSlotNames.size(); ++i)
            b.set(QStringLiteral("tv") + QLatin1String(kSlotNames[i]), count(totals->v[i]));
    };
    r.groups.push_back(std::move(g));

    band::Band& d = r.detail;
    d.setHeight(kRowHeight);
    const auto field = [&](const char* name, double x, double y, double w, band::Align align = band::Align::Left) {
        d.field(QString::fromLatin1(name), {x, y, w, kRowLine}, align, rowFont);
    };
    field("idoszak", xIdo, 0, 15);
    field("lapsz", xLap, 0, 18);
    field("elszam", xLap, 4, 18);
    // Two row lines tall and wrapping, so a long code list uses the row's full 8 mm.
    d.field(QStringLiteral("tvkod"), {xKod, 0, 29, 8}, band::Align::Left, rowFont).overflow = band::Overflow::Wrap;
    field("engszam", xEng, 0, 9, band::Align::Right);
    field("szakvet", xKezd, 0, 18);
    field("lezdat", xLez, 0, 18);
    field("bnorov", xBno, 0, 12);
    field("bno1n", xNev, 0, kNameWidth);
    field("bnofo", xBno, kRowLine, 12);
    field("bno2n", xNev, kRowLine, kNameWidth);
    d.label(QStringLiteral("bno1n")).overflow = band::Overflow::Wrap;
    d.label(QStringLiteral("bno2n")).overflow = band::Overflow::Wrap;
    field("szviz", xOssz, 0, 13, band::Align::Right);
    for (std::size_t i = 0; i < kSlotNames.size(); ++i)
        field((std::string("v") + kSlotNames[i]).c_str(), xSlot + wSlot * static_cast<double>(i), 0, wSlot,
              band::Align::Right);
    // Fills the row from the shared copy, sizes the BNO names, then adds the row's visits to the
    // running totals.
    d.beforePrint = [data, totals, xNev](band::Band& b, const band::Cursor& at) {
        const Lap& l = (*data)[at.row];
        b.set(QStringLiteral("idoszak"), l.idoszak);
        b.set(QStringLiteral("lapsz"), l.lapsz);
        b.set(QStringLiteral("elszam"), l.elszam);
        b.set(QStringLiteral("tvkod"), l.tvkod);
        b.set(QStringLiteral("engszam"), l.engszam);
        b.set(QStringLiteral("szakvet"), l.szakvet);
        b.set(QStringLiteral("lezdat"), l.lezdat);
        b.set(QStringLiteral("bnorov"), l.bnorov);
        b.set(QStringLiteral("bno1n"), l.bno1n);
        b.set(QStringLiteral("bnofo"), l.bnofo);
        b.set(QStringLiteral("bno2n"), l.bno2n);
        // A BNO name too long for its line takes the lines it needs; the row grows with it.
        const int lines1 = nameLines(b.label(QStringLiteral("bno1n")));
        const int lines2 = nameLines(b.label(QStringLiteral("bno2n")));
        b.label(QStringLiteral("bno1n")).box.setHeight(kRowLine * lines1);
        b.label(QStringLiteral("bnofo")).box.moveTop(kRowLine * lines1);
        b.label(QStringLiteral("bno2n")).box = {xNev, kRowLine * lines1, kNameWidth, kRowLine * lines2};
        // For example, a first name wrapping to 2 lines moves BNO 2 down to 8 mm and makes the row
        // max(8, 4*(2+1)) = 12 mm.
        b.setHeight(std::max(kRowHeight, kRowLine * (lines1 + lines2)));
        b.set(QStringLiteral("szviz"), count(l.szviz));
        // The totals grow as each row is prepared, so the footer sums exactly the rows prepared
        // since the header reset.
        totals->szviz += l.szviz;
        for (std::size_t i = 0; i < kSlotNames.size(); ++i) {
            b.set(QStringLiteral("v") + QLatin1String(kSlotNames[i]), count(l.v[i]));
            totals->v[i] += l.v[i];
        }
    };

    r.summary.setHeight(8);
    // Printed once after the last group, also when the list is empty.
    r.summary.caption({0, 2, 40, 5}, QStringLiteral("Lista vége"), band::Align::Left, bold);

    // The page footer shared with the other lists, at the same content width.
    pageparts::pageFooter(r.pageFooter, width);
    return r;
}

} // namespace tajlista
