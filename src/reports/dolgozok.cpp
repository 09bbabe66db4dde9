/*
 * Builds the employees' visits report. dkeret collects one Dolgozo per TAJ from the staff rows
 * whose contract overlaps the period, adds each nurse's summed visits from lapb, and orders the
 * rows by provider code and TAJ. report lays these rows out as a band::Report whose band callbacks
 * read a shared copy of the vector at the cursor's row. Running totals live in a shared Totals
 * object: the report's beforePrint resets it, the detail band adds to it and the summary prints
 * it. Every detail row must therefore be laid out after the reset and before the summary.
 */
#include "dolgozok.h"

#include "common/kozos.h"
#include "megye.h"
#include "pageparts.h"
#include "reports/band/format.h"
#include "sql/database.h"
#include "szolgaltato.h"

#include <algorithm>
#include <map>
#include <memory>

namespace dolgozok {

// Only a recorded count strictly above the frame gives an excess. With keret.keret 60, a tvizit of
// 75 yields 15, while a tvizit of 60 or no tvizit yields nullopt.
std::optional<qint64> Dolgozo::tullepes() const {
    if (tvizit && *tvizit > keret.keret)
        return *tvizit - keret.keret;
    return std::nullopt;
}

namespace {

// The staff list keeps TAJ as a number or as text: digits are padded to nine, anything else stays.
QString tajText(const QVariant& v) {
    // Any value that is not a string goes through toLongLong, so a numeric TAJ reaches the digit
    // test as plain decimal text. A null QVariant becomes "0" this way and is then padded like any
    // other digits.
    QString text = v.typeId() == QMetaType::QString ? v.toString().trimmed() : QString::number(v.toLongLong());
    // An empty text does not count as digits, so it is returned empty rather than padded.
    bool digits = !text.isEmpty();
    for (QChar c : text)
        digits = digits && c.isDigit();
    return digits ? kozos::balratolt(text, 9, QStringLiteral("0")) : text;
}

double numberOr0(const sql::Query& q, const QString& column) {
    // A column missing from the result set (index below 0) reads as 0 instead of failing, so a
    // staff table without szakapo or szakiro still yields a frame.
    const int i = q.columnIndex(column);
    return i < 0 ? 0 : q.value(i).toDouble();
}

} // namespace

std::vector<Dolgozo> dkeret(sql::Database& db, const QString& period) {
    // first and last are the period's bounds as date text. A contract overlaps the period when it
    // starts on or before last and ends on or after first, or has no end. The SQL compares these
    // as text, so the stored dates must sort in date order.
    const QString first = period + QStringLiteral(".01");
    const QString last = period + u'.' + kozos::ketjegyu(kozos::honapnapja(period));

    // Later starts overwrite earlier ones, as the capacity check walks the staff list in its tag's order
    // (start date, then serial number).
    sql::Query staff(db, QStringLiteral("select b.megye as p_megye,b.inte as p_inte,"
                                        "ifnull(b.irszam,'')||' '||ifnull(trim(b.hely),'')||', '||ifnull(b.utca,'') "
                                        "as p_cim,a.* from szolgsz a, part b "
                                        "where a.intkod=b.intkod and a.kezd<=?1 and (a.veg>=?2 or a.veg is null) "
                                        "order by a.kezd,a.ssorszam"));
    // ?1 is the period's last day and is compared with kezd; ?2 is its first day and is compared
    // with veg.
    staff.bind(1, last).bind(2, first);
    // Keying by TAJ keeps one row per employee across several staff rows.
    std::map<QString, Dolgozo> byTaj;
    while (staff.next()) {
        Dolgozo d;
        d.megye = staff.value(QStringLiteral("p_megye"));
        d.inte = staff.value(QStringLiteral("p_inte")).toString();
        d.cim = staff.value(QStringLiteral("p_cim")).toString();
        d.intkod = staff.value(QStringLiteral("intkod")).toString();
        d.taj = tajText(staff.value(QStringLiteral("taj")));
        d.nev = staff.value(QStringLiteral("nev")).toString();
        // A missing szakapo or szakiro column counts as 0 when the frame is computed.
        d.keret = kapacitas::keret(period, numberOr0(staff, QStringLiteral("szakapo")),
                                   numberOr0(staff, QStringLiteral("szakiro")));
        // The assignment replaces an earlier row of the same TAJ, so the row with the latest start
        // in the query order remains, together with its provider and address.
        byTaj[d.taj] = std::move(d);
    }

    // Visits are summed per nurse TAJ (aptaj) for the period. The match to the staff map is by
    // exact text, so an aptaj must have the form tajText produces. A TAJ absent from the staff map
    // is dropped, and an employee without lapb rows keeps tvizit empty.
    sql::Query visits(db, QStringLiteral("select aptaj,sum(vizitdb) from lapb where idoszak=?1 group by aptaj"));
    visits.bind(1, period);
    while (visits.next()) {
        const auto it = byTaj.find(visits.value(0).toString());
        if (it != byTaj.end())
            it->second.tvizit = visits.value(1).toLongLong();
    }

    std::vector<Dolgozo> rows;
    rows.reserve(byTaj.size());
    for (auto& [taj, d] : byTaj)
        rows.push_back(std::move(d));
    // Rows leave the map in TAJ order. The sort groups them by intkod, so the rows of one provider
    // stay together for the page header, which reads the provider from the cursor's row.
    std::stable_sort(rows.begin(), rows.end(), [](const Dolgozo& a, const Dolgozo& b) {
        return a.intkod != b.intkod ? a.intkod < b.intkod : a.taj < b.taj;
    });
    return rows;
}

band::Report report(const std::vector<Dolgozo>& rows, const QString& period, const QString& version) {
    band::Report r;
    r.rows = rows.size();
    const double width = r.page.contentWidth();
    // The callbacks hold this copy rather than a reference, so they stay valid after the caller's
    // vector is gone, and every layout reads the same rows.
    const auto data = std::make_shared<const std::vector<Dolgozo>>(rows);
    struct Totals {
        qint64 okeret = 0;
        qint64 tszam = 0;
        bool sznez = false;
    };
    const auto totals = std::make_shared<Totals>();
    // Totals are shared by the detail and summary callbacks. Resetting them here keeps a second
    // layout, for example preview and then printing, from doubling the sums.
    r.beforePrint = [totals] { *totals = {}; };

    band::Font bold;
    bold.bold = true;
    bold.pointSize = 11;
    band::Font small;
    small.pointSize = 8;

    band::Band& head = r.pageHeader;
    head.setHeight(42);
    pageparts::programLine(head, width, version);
    head.field(QStringLiteral("lcim"), {0, 7, width, 7}, band::Align::Left, bold).text =
        QStringLiteral("Otthoni szakápolás dolgozói teljesítések megoszlása ") + period + QStringLiteral(". hónapban ");
    head.caption({0, 15, 45, 5}, QStringLiteral("Megyekód és megnevezése:"));
    head.field(QStringLiteral("MEGYE"), {48, 15, 8, 5});
    head.field(QStringLiteral("mnev"), {56, 15, 90, 5});
    // The wording is chosen by text comparison of the period: "2016.12" sorts before "2017.01" and
    // gets the ZUF caption.
    head.field(QStringLiteral("QRLabel4"), {0, 20, 70, 5}).text =
        period < QLatin1String("2017.01") ? QStringLiteral("Szolgáltató ZUF kódja, megnevezése:")
                                          : QStringLiteral("Szolgáltató ZORV kódja, megnevezése:");
    head.field(QStringLiteral("INTKOD"), {71, 20, 12, 5});
    head.field(QStringLiteral("INTE"), {83, 20, width - 83, 5});
    head.caption({0, 25, 15, 5}, QStringLiteral("címe:"));
    head.field(QStringLiteral("cim"), {15, 25, width - 15, 5});
    // The column captions share y 31 and height 9, use the small font and wrap within their width.
    // The right-aligned ones end where their detail fields end: 90+30 with keret, 128+30 with
    // tviz, and 160+30 with kulon's 170+20.
    const auto caption = [&](double x, double w, const QString& text, band::Align align) {
        head.caption({x, 31, w, 9}, text, align, small).overflow = band::Overflow::Wrap;
    };
    caption(0, 90, QStringLiteral("Dolgozó TAJ-száma, megnevezése"), band::Align::Left);
    caption(90, 30, QStringLiteral("Szerződött dolgozói kapacitás"), band::Align::Right);
    caption(128, 30, QStringLiteral("Teljesített vizitek"), band::Align::Right);
    caption(160, 30, QStringLiteral("Túl-lépés"), band::Align::Right);
    head.line({0, 41, width, 41});
    head.beforePrint = [data](band::Band& b, const band::Cursor& at) {
        // With no row under the cursor, as on the single page of an empty report, every provider
        // field is cleared rather than left from an earlier page.
        const Dolgozo* d = at.hasRow ? &(*data)[at.row] : nullptr;
        b.set(QStringLiteral("MEGYE"), d ? band::format::text(d->megye).trimmed() : QString());
        b.set(QStringLiteral("mnev"), d ? megye::nev(d->megye) : QString());
        b.set(QStringLiteral("INTKOD"), d ? d->intkod : QString());
        b.set(QStringLiteral("INTE"), d ? d->inte : QString());
        b.set(QStringLiteral("cim"), d ? d->cim : QString());
    };

    band::Band& d = r.detail;
    d.setHeight(5);
    d.field(QStringLiteral("taj"), {0, 0, 20, 5});
    d.field(QStringLiteral("NEV"), {22, 0, 68, 5});
    d.field(QStringLiteral("keret"), {90, 0, 30, 5}, band::Align::Right);
    d.field(QStringLiteral("csillag"), {121, 0, 5, 5});
    d.field(QStringLiteral("tviz"), {128, 0, 30, 5}, band::Align::Right);
    d.field(QStringLiteral("kulon"), {170, 0, 20, 5}, band::Align::Right);
    // Each row adds its frame to okeret and, when recorded, its visits to tszam. Any row with a
    // nonzero ikeret sets sznez, which the summary uses to show the footnote.
    d.beforePrint = [data, totals](band::Band& b, const band::Cursor& at) {
        const Dolgozo& row = (*data)[at.row];
        totals->okeret += row.keret.keret;
        if (row.tvizit)
            totals->tszam += *row.tvizit;
        if (row.keret.ikeret != 0)
            totals->sznez = true;
        b.set(QStringLiteral("taj"), row.taj);
        b.set(QStringLiteral("NEV"), row.nev);
        b.set(QStringLiteral("keret"), QString::number(row.keret.keret));
        // The star marks rows with a nonzero ikeret and pairs with the footnote QRtev in the
        // summary.
        b.set(QStringLiteral("csillag"), row.keret.ikeret == 0 ? QStringLiteral(" ") : QStringLiteral("*"));
        b.set(QStringLiteral("tviz"), row.tvizit ? QString::number(*row.tvizit) : QString());
        band::Label& kulon = b.label(QStringLiteral("kulon"));
        const auto over = row.tullepes();
        // Only an excess prints, formatted with "%6.0n" on a silver background. Both branches set
        // the text and the background, so no value from an earlier row stays on the label.
        kulon.text = over ? band::format::delphi(QStringLiteral("%6.0n"), static_cast<double>(*over)) : QString();
        kulon.background = over ? band::kSilver : band::kNoBackground;
    };

    band::Band& sum = r.summary;
    sum.setHeight(16);
    sum.line({0, 1, width, 1});
    sum.caption({22, 3, 40, 5}, QStringLiteral("Összes vizit:"), band::Align::Left, bold);
    sum.field(QStringLiteral("szkeret"), {90, 3, 30, 5}, band::Align::Right, bold);
    sum.field(QStringLiteral("otviz"), {128, 3, 30, 5}, band::Align::Right, bold);
    sum.field(QStringLiteral("QRtev"), {0, 10, 80, 5}, band::Align::Left, small).text =
        QStringLiteral("* Szakirányú tevékenység");
    // This runs after the detail rows have been counted into totals. QRtev shows only when at
    // least one row had a nonzero ikeret.
    sum.beforePrint = [totals](band::Band& b, const band::Cursor&) {
        b.show(QStringLiteral("QRtev"), totals->sznez);
        b.set(QStringLiteral("otviz"),
              band::format::delphi(QStringLiteral("%8.0n"), static_cast<double>(totals->tszam)));
        b.set(QStringLiteral("szkeret"),
              band::format::delphi(QStringLiteral("%8.0n"), static_cast<double>(totals->okeret)));
    };

    pageparts::pageFooter(r.pageFooter, width);
    return r;
}

} // namespace dolgozok
