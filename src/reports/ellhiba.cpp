/*
 * Lists the sheets of a period that have no order record, and prints that list. hibal reads one
 * Hiba per lap row that has no elrend row matching its period and serial number. report turns the
 * vector into a band::Report whose page header and detail read a shared copy of the rows at the
 * cursor's row. The report keeps no totals; the summary only closes the list.
 */
#include "ellhiba.h"

#include "pageparts.h"
#include "sql/database.h"

#include <memory>

namespace ellhiba {

std::vector<Hiba> hibal(sql::Database& db, const QString& period) {
    // A sheet whose provider is missing from PART is still listed, so that the count and the list agree.
    sql::Query q(db, QStringLiteral("select a.intkod,c.inte,a.sorsz,a.resz,a.taj,a.idoszak,a.orvoskod "
                                    "from lap a left join part c on a.intkod=c.intkod "
                                    "where (a.idoszak=?1 or a.elkuldve=?1) "
                                    "and not exists (select * from elrend b where a.idoszak=b.idoszak "
                                    "and a.sorsz=b.sorsz) "
                                    "order by a.intkod,a.sorsz,a.resz"));
    // The single ?1 serves both tests: a sheet counts when its own period or its sending period
    // (elkuldve) equals the period.
    q.bind(1, period);
    std::vector<Hiba> rows;
    while (q.next()) {
        Hiba h;
        h.intkod = q.value(0).toString();
        h.inte = q.value(1).toString();
        // sorsz and resz are joined without a separator, so "123" and "A" give "123A". A null resz
        // adds nothing.
        h.sorsz = q.value(2).toString() + q.value(3).toString();
        h.taj = q.value(4).toString();
        h.idoszak = q.value(5).toString();
        h.orvoskod = q.value(6).toString();
        rows.push_back(std::move(h));
    }
    return rows;
}

band::Report report(const std::vector<Hiba>& rows, const QString& period, const QString& version) {
    band::Report r;
    r.rows = rows.size();
    const double width = r.page.contentWidth();
    const auto data = std::make_shared<const std::vector<Hiba>>(rows);

    band::Font bold;
    bold.bold = true;
    bold.pointSize = 11;
    band::Font captionFont;
    captionFont.bold = true;
    captionFont.pointSize = 9;

    band::Band& head = r.pageHeader;
    head.setHeight(34);
    pageparts::programLine(head, width, version);
    head.field(QStringLiteral("lcim"), {0, 7, width, 7}, band::Align::Left, bold).text =
        QStringLiteral("Hiányzó elrendelési adatok a ") + period + QStringLiteral(". havi jelentésben ");
    head.caption({0, 15, 30, 5}, QStringLiteral("Szolgáltató kódja:"));
    head.field(QStringLiteral("INTKOD"), {30, 15, 15, 5});
    head.caption({48, 15, 12, 5}, QStringLiteral("neve:"));
    head.field(QStringLiteral("INTE"), {60, 15, width - 60, 5});
    // xs gives each column's x. The detail fields below start at the same x values, so each value
    // sits under its caption.
    const double xs[] = {0, 35, 80, 130};
    const char* captions[] = {"Lap sorszám", "Beteg TAJ száma", "Elrendelő orvos kódja", "Jelentési időszak"};
    for (int i = 0; i < 4; ++i)
        head.caption({xs[i], 23, 45, 5}, QString::fromUtf8(captions[i]), band::Align::Left, captionFont);
    head.line({0, 30, width, 30});
    // With no row under the cursor (an empty report), both provider fields are cleared. Rows are
    // ordered by intkod, so a page's provider follows the cursor's row.
    head.beforePrint = [data](band::Band& b, const band::Cursor& at) {
        b.set(QStringLiteral("INTKOD"), at.hasRow ? (*data)[at.row].intkod : QString());
        b.set(QStringLiteral("INTE"), at.hasRow ? (*data)[at.row].inte : QString());
    };

    band::Band& d = r.detail;
    d.setHeight(5);
    d.field(QStringLiteral("sorsz"), {xs[0], 0, 34, 5});
    d.field(QStringLiteral("taj"), {xs[1], 0, 44, 5});
    d.field(QStringLiteral("orvoskod"), {xs[2], 0, 49, 5});
    d.field(QStringLiteral("idoszak"), {xs[3], 0, 40, 5});
    d.beforePrint = [data](band::Band& b, const band::Cursor& at) {
        const Hiba& h = (*data)[at.row];
        b.set(QStringLiteral("sorsz"), h.sorsz);
        b.set(QStringLiteral("taj"), h.taj);
        b.set(QStringLiteral("orvoskod"), h.orvoskod);
        b.set(QStringLiteral("idoszak"), h.idoszak);
    };

    // The summary has no callback and reads no totals, so the report needs no beforePrint reset.
    r.summary.setHeight(9);
    r.summary.line({0, 1, width, 1});
    r.summary.caption({0, 3, 80, 5}, QStringLiteral("Ellenőrző hibalista vége"), band::Align::Left, captionFont);

    pageparts::pageFooter(r.pageFooter, width);
    return r;
}

} // namespace ellhiba
