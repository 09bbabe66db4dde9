/*
 * Builds the master-data lists and lays them out as one banded report. Each public reader runs a
 * single ordered select through read, which binds any values to positional parameters and turns
 * every result row into column texts. The List it returns carries the title, the subtitle and the
 * column widths alongside those rows. report draws the header captions at the same running x
 * offsets as the detail fields. A beforePrint callback then copies the current row's texts into
 * the fields named oszlop1, oszlop2 and so on.
 */
#include "torzslista.h"

#include "pageparts.h"
#include "reports/band/format.h"
#include "sql/database.h"

namespace torzslista {

namespace {

// Reads every row of a query as texts, in the order of its columns.
std::vector<QStringList> rowsOf(sql::Query& query) {
    std::vector<QStringList> rows;
    while (query.next()) {
        QStringList row;
        // The column count is asked for on every row, so each row holds exactly as many texts as
        // the query has columns, each passed through band::format::text.
        for (int c = 0; c < query.columnCount(); ++c)
            row << band::format::text(query.value(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

List read(sql::Database& db, const QString& statement, List list, const QStringList& values = {}) {
    sql::Query query(db, statement);
    // Parameters are numbered from 1, so values[0] fills ?1 and values[1] fills ?2, as
    // bnoCsoport's statement numbers them; with no values nothing is bound.
    for (int i = 0; i < values.size(); ++i)
        query.bind(i + 1, values[i]);
    // The list arrives by value with its layout already set, so only its rows are filled in before
    // it is returned.
    list.rows = rowsOf(query);
    return list;
}

// bnok and bnoCsoport share these captions and widths; only the subtitle differs, and it is empty
// for the full list so that report leaves out the subtitle row.
List bnoList(const QString& subtitle) {
    return {QStringLiteral("BNO kódok listája"),
            subtitle,
            {{QStringLiteral("BNO kód"), 25}, {QStringLiteral("Megnevezés"), 165}},
            {}};
}

} // namespace

List apolok(sql::Database& db) {
    return read(db, QStringLiteral("select aptaj, anev from apol order by aptaj"),
                {QStringLiteral("Ápolók listája"),
                 {},
                 {{QStringLiteral("Ápoló TAJ száma"), 40}, {QStringLiteral("neve"), 100}},
                 {}});
}

List betegek(sql::Database& db) {
    // The address is printed in three columns under one caption.
    return read(db, QStringLiteral("select taj, nev, szuli, kozigkod, cime1, cime2 from beteg order by taj"),
                {QStringLiteral("Betegek listája"),
                 {},
                 {{QStringLiteral("TAJ szám"), 20},
                  {QStringLiteral("Név"), 47},
                  {QStringLiteral("Születési idő"), 24},
                  {QStringLiteral("Lakcím"), 14},
                  {{}, 43},
                  {{}, 42}},
                 {}});
}

List orvosok(sql::Database& db) {
    return read(db, QStringLiteral("select orvoskod, onev from orvos order by orvoskod"),
                {QStringLiteral("Orvosok listája"),
                 {},
                 {{QStringLiteral("Orvos pecsétszám"), 35}, {QStringLiteral("Orvos neve"), 100}},
                 {}});
}

List bnok(sql::Database& db) {
    return read(db, QStringLiteral("select kod10, nev from bnotorzs order by kod10"), bnoList({}));
}

List bnoCsoport(sql::Database& db, const QString& from, const QString& to, const QString& groupText) {
    // Both bounds are inclusive (>= and <=) and are bound in that order to ?1 and ?2.
    return read(db, QStringLiteral("select kod10, nev from bnotorzs where kod10>=?1 and kod10<=?2 order by kod10"),
                bnoList(groupText), {from, to});
}

band::Report report(const List& list, const QString& version) {
    band::Report r;
    // r.rows is the number of rows read, and the detail callback below indexes list.rows with
    // at.row.
    r.rows = list.rows.size();
    const double width = r.page.contentWidth();

    band::Font title;
    title.pointSize = 14;
    title.bold = true;
    band::Font bold;
    bold.bold = true;
    band::Font rowFont; // 25-character names and addresses fit their columns
    rowFont.pointSize = 9;

    band::Band& head = r.pageHeader;
    // A subtitle adds a 6-high row: without one, the captions sit at y 20 and the rule at 26 in a
    // 28-high header; with one, they move to 26 and 32 in a 34-high header.
    head.setHeight(list.subtitle.isEmpty() ? 28 : 34);
    pageparts::programLine(head, width, version);
    head.field(QStringLiteral("cim"), {0, 8, width, 8}, band::Align::Center, title).text = list.title;
    double y = 18;
    if (!list.subtitle.isEmpty()) {
        head.field(QStringLiteral("QRLalcim"), {0, y, width, 6}, band::Align::Center).text = list.subtitle;
        y += 6;
    }
    // Captions start at the running sum of the column widths: at 0 and 40 for the nurse list, and
    // at 0, 20, 67, 91, 105 and 148 for the patients.
    double x = 0;
    for (const Column& c : list.columns) {
        // A millimetre apart, as the values below them are.
        head.caption({x, y + 2, c.width - 1, 5}, c.caption, band::Align::Left, bold);
        x += c.width;
    }
    head.line({0, y + 8, width, y + 8});

    // One shared row: its labels are named after the column's position and filled per row.
    r.detail.setHeight(5);
    QStringList names;
    x = 0;
    // The detail fields use the same running x as the captions, so each value sits under its
    // caption; names collects the field names in column order for the callback.
    for (std::size_t i = 0; i < list.columns.size(); ++i) {
        names << QStringLiteral("oszlop%1").arg(i + 1);
        r.detail.field(names.back(), {x, 0, list.columns[i].width - 1, 5}, band::Align::Left, rowFont);
        x += list.columns[i].width;
    }
    // The capture copies the rows and names into the callback, so it does not depend on list after
    // report returns.
    r.detail.beforePrint = [rows = list.rows, names](band::Band& b, const band::Cursor& at) {
        const QStringList& row = rows[at.row];
        // A row shorter than the field list leaves the remaining fields unset, and texts beyond
        // the last field are dropped.
        for (qsizetype i = 0; i < row.size() && i < names.size(); ++i)
            b.set(names[i], row[i]);
    };

    pageparts::pageFooter(r.pageFooter, width);
    return r;
}

} // namespace torzslista
