/*
 * Reads the accounted visit groups of a period, prices each group and prints them with totals.
 * elszl returns one Sor per sheet, care type and self-care ability, with the summed visits and the
 * period's base fee from zaras. tetel turns a Sor into its printed texts and amount, using szorzo,
 * which picks a factor from figures by period, order and visit class. report reads a shared copy
 * of the rows at the cursor's row. The detail band adds each amount and visit count to shared
 * totals, which beforePrint resets and the summary prints.
 */
#include "elszamolas.h"

#include "figures.h"
#include "pageparts.h"
#include "reports/band/format.h"
#include "sql/database.h"

#include <memory>

namespace elszamolas {

std::vector<Sor> elszl(sql::Database& db, const QString& period) {
    // Only lapb rows with elido set are summed. The inner join to beteg drops sheets whose patient
    // is missing, and the inner join to zaras yields no rows at all when the period has no zaras
    // row. "a.resz is b.resz" also matches two null resz values, which = would not.
    sql::Query q(
        db, QStringLiteral("select a.intkod,a.sorsz,a.resz,a.taj,c.nev,a.idoszak,a.tpotl,a.elszam,d.alapdij,b.elltip,"
                           "b.onkep,sum(b.vizitdb) as vizit "
                           "from lap a, lapb b, beteg c, zaras d "
                           "where a.sorsz=b.sorsz and a.resz is b.resz and a.idoszak=b.idoszak and a.taj=c.taj "
                           "and b.elido is not null and d.idoszak=a.idoszak and a.idoszak=?1 "
                           "group by a.intkod,a.sorsz,a.resz,a.taj,c.nev,a.idoszak,a.tpotl,a.elszam,b.elltip,b.onkep,"
                           "d.alapdij "
                           "order by a.intkod,a.sorsz,a.resz,a.taj,c.nev,a.idoszak,a.tpotl,a.elszam,b.elltip,b.onkep,"
                           "d.alapdij"));
    q.bind(1, period);
    std::vector<Sor> rows;
    while (q.next()) {
        Sor s;
        s.intkod = q.value(0).toString();
        s.sorsz = q.value(1).toString();
        s.resz = q.value(2).toString();
        s.taj = q.value(3).toString();
        s.nev = q.value(4).toString();
        s.idoszak = q.value(5).toString();
        s.tpotl = q.value(6).toString();
        // toInt on a null column gives 0, so a missing elszam counts as a continued order in
        // szorzo.
        s.elszam = q.value(7).toInt();
        s.alapdij = q.value(8).toDouble();
        s.elltip = q.value(9).toInt();
        s.onkep = q.value(10).toInt();
        s.vizit = q.value(11).toLongLong();
        rows.push_back(std::move(s));
    }
    return rows;
}

bool vanElszamolas(const std::vector<Sor>& rows) {
    // Only the first row's fee is checked. An empty list is never printable.
    return !rows.empty() && rows.front().alapdij != 0;
}

double szorzo(const QString& idoszak, int elszam, int elltip, int onkep) {
    const int cls = figures::visitClass(elltip, onkep);
    // Classes start at 1 and index the factor array at cls - 1, so class 0 must return before any
    // indexing.
    if (cls == 0)
        return 0;
    const bool first = elszam == 1;
    // For example, idoszak "2021.05" with elszam 2 and class 4 reads factors("2021.03", true)[3].
    // Classes 1 to 3, and every period before 2021.04, use the row's own period and order.
    if (!first && cls >= 4 && idoszak >= QLatin1String("2021.04")) {
        // Row A of the first orders before 2021.04.
        return figures::factors(QStringLiteral("2021.03"), true)[static_cast<std::size_t>(cls - 1)];
    }
    return figures::factors(idoszak, first)[static_cast<std::size_t>(cls - 1)];
}

Tetel tetel(const Sor& row) {
    Tetel t;
    t.lapsz = row.sorsz + row.resz;
    double terp = 1.0;
    // Any value other than exactly "N" takes the 10% supplement.
    if (row.tpotl != QLatin1String("N")) { // an empty TPOTL counts as supplemented
        t.tp = QStringLiteral("+10%");
        terp = 1.1;
    }
    t.eszor = szorzo(row.idoszak, row.elszam, row.elltip, row.onkep);
    // For example, 12 visits at a base fee of 1000 with factor 1.5 and the supplement give 12 ×
    // 1000 × 1.5 × 1.1 = 19800.
    t.ift = static_cast<double>(row.vizit) * row.alapdij * t.eszor * terp;
    t.szorzo = band::format::delphi(QStringLiteral("%3.1n"), t.eszor);
    t.elszft = band::format::delphi(QStringLiteral("%8.1n   Ft"), t.ift);
    return t;
}

band::Report report(const std::vector<Sor>& rows, const QString& period, const QString& inte, const QString& version) {
    band::Report r;
    r.rows = rows.size();
    const double width = r.page.contentWidth();
    const auto data = std::make_shared<const std::vector<Sor>>(rows);
    struct Totals {
        double oift = 0;
        qint64 vizit = 0;
    };
    const auto totals = std::make_shared<Totals>();
    r.beforePrint = [totals] { *totals = {}; };

    band::Font bold;
    bold.bold = true;
    bold.pointSize = 11;
    band::Font small;
    small.pointSize = 8;
    band::Font rowFont;
    rowFont.pointSize = 9;

    // Columns: x and width in mm.
    struct Col {
        double x, w;
    };
    // Each column starts where the previous one ends (taj at 0+16, nev at 16+20, ido at 36+46, and
    // so on up to tp ending at 160). ft takes the rest of the content width.
    const Col lap{0, 16}, taj{16, 20}, nev{36, 46}, ido{82, 16}, alap{98, 18}, viz{116, 14}, szor{130, 16}, tp{146, 14},
        ft{160, width - 160};

    band::Band& head = r.pageHeader;
    head.setHeight(36);
    pageparts::programLine(head, width, version);
    head.field(QStringLiteral("lcim"), {0, 7, width, 7}, band::Align::Left, bold).text =
        QStringLiteral("Havi összesítő az elszámolt vizitekről ") + period + QStringLiteral(". hónapban ");
    head.caption({0, 15, 30, 5}, QStringLiteral("Szolgáltató kódja:"));
    head.field(QStringLiteral("INTKOD"), {30, 15, 15, 5});
    head.caption({48, 15, 12, 5}, QStringLiteral("neve:"));
    head.field(QStringLiteral("nev"), {60, 15, width - 60, 5}).text = inte;
    const auto caption = [&](const Col& c, double y, const QString& text, band::Align align = band::Align::Left) {
        // A little narrower than the column, so that neighbouring captions never touch.
        band::Label& l = head.caption({c.x, y, c.w - 2, 8}, text, align, small);
        l.overflow = band::Overflow::Wrap;
    };
    caption(lap, 22, QStringLiteral("Lap-sorsz."));
    // The "Beteg" caption spans the TAJ and name columns at y 22 with height 4, above their own
    // captions at y 26.
    head.caption({taj.x, 22, taj.w + nev.w, 4}, QStringLiteral("Beteg"), band::Align::Center, small);
    caption(taj, 26, QStringLiteral("TAJ-száma"));
    caption(nev, 26, QStringLiteral("neve"));
    caption(ido, 22, QStringLiteral("Jelentés ideje"));
    caption(alap, 22, QStringLiteral("Alapdíj Ft"), band::Align::Right);
    // Broken after the hyphen, as the other titles are at their blank, rather than shrunk on one line.
    caption(viz, 22, QStringLiteral("Vizit-\nszám"), band::Align::Right);
    caption(szor, 22, QStringLiteral("Alapdíj-\nszorzó"), band::Align::Right);
    caption(tp, 22, QStringLiteral("Ter. pótl."), band::Align::Center);
    caption(ft, 22, QStringLiteral("Elszámolt Ft"), band::Align::Right);
    head.line({0, 34, width, 34});
    // Only INTKOD changes with the rows. The provider's name is the inte argument, set once when
    // the report is built.
    head.beforePrint = [data](band::Band& b, const band::Cursor& at) {
        b.set(QStringLiteral("INTKOD"), at.hasRow ? (*data)[at.row].intkod : QString());
    };

    band::Band& d = r.detail;
    d.setHeight(5);
    // Each field is 1 mm narrower than its column, leaving a gap between neighbouring values.
    const auto field = [&](const char* name, const Col& c, band::Align align = band::Align::Left) {
        d.field(QString::fromLatin1(name), {c.x, 0, c.w - 1, 5}, align, rowFont);
    };
    field("sorsz", lap);
    field("TAJ", taj);
    field("NEV", nev);
    field("IDOSZAK", ido);
    field("ALAPDIJ", alap, band::Align::Right);
    field("vizit", viz, band::Align::Right);
    field("szorzo", szor, band::Align::Right);
    field("tp", tp, band::Align::Center);
    field("elszft", ft, band::Align::Right);
    // tetel runs here, during layout, and each call adds to the totals. The sums are right only
    // when each detail row is laid out once after beforePrint's reset.
    d.beforePrint = [data, totals](band::Band& b, const band::Cursor& at) {
        const Sor& row = (*data)[at.row];
        const Tetel t = tetel(row);
        totals->oift += t.ift;
        totals->vizit += row.vizit;
        b.set(QStringLiteral("sorsz"), t.lapsz);
        b.set(QStringLiteral("TAJ"), row.taj);
        b.set(QStringLiteral("NEV"), row.nev);
        b.set(QStringLiteral("IDOSZAK"), row.idoszak);
        b.set(QStringLiteral("ALAPDIJ"), band::format::mask(QStringLiteral("0,0.0"), row.alapdij));
        b.set(QStringLiteral("vizit"), band::format::mask(QStringLiteral("###"), static_cast<double>(row.vizit)));
        b.set(QStringLiteral("szorzo"), t.szorzo);
        b.set(QStringLiteral("tp"), t.tp);
        b.set(QStringLiteral("elszft"), t.elszft);
    };

    band::Band& sum = r.summary;
    sum.setHeight(9);
    sum.line({0, 1, width, 1});
    sum.caption({nev.x, 3, 40, 5}, QStringLiteral("Mindösszesen:"), band::Align::Left, bold);
    // The visit total sits under the vizit column. The amount field spans from the tp column to
    // the right edge.
    sum.field(QStringLiteral("osszvizit"), {viz.x, 3, viz.w - 1, 5}, band::Align::Right, bold);
    sum.field(QStringLiteral("ielszft"), {tp.x, 3, width - tp.x, 5}, band::Align::Right, bold);
    sum.beforePrint = [totals](band::Band& b, const band::Cursor&) {
        b.set(QStringLiteral("osszvizit"),
              band::format::mask(QStringLiteral("###"), static_cast<double>(totals->vizit)));
        // The amount is divided by 1000 before formatting, so a total of 19800 Ft reaches "%10.1n
        // eFt" as 19.8.
        b.set(QStringLiteral("ielszft"), band::format::delphi(QStringLiteral("%10.1n eFt"), totals->oift / 1000));
    };

    pageparts::pageFooter(r.pageFooter, width);
    return r;
}

} // namespace elszamolas
