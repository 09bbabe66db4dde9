/*
 * Implements ListTest. SetUp builds a Data directory with the fund's files, a staff table with
 * numeric TAJ and every program table, and opens a Database on it. add, sheet and visit write rows
 * into its tables. render prints a Report to PDF and reads its text back. TearDown clears the
 * context's pointer before the database goes.
 */
#include "fixture.h"

#include "app/widgettest.h"
#include "data/ensure.h"
#include "dbf/table.h"
#include "reports/band/layout.h"
#include "reports/pdftext.h"
#include "reports/printing/paint.h"
#include "support/fundfiles.h"

#include <QDir>

namespace liststest {

using dbf::fields::C;
using dbf::fields::D;
using dbf::fields::N;

void ListTest::SetUp() {
    widgettest::application(); // fonts for the PDFs, widgets for the dialogs
    installed = std::make_unique<ui::Installed<ui::Messenger>>(messages);
    dataDir = dir.file(QStringLiteral("DATA"));
    testsupport::writeFundFiles(dataDir);
    // The staff list as the fund sends it: TAJ a number, both kinds of weekly hours.
    dbf::Table::create(QDir(dataDir).filePath(QStringLiteral("Szolgsz.dbf")),
                       {C("INTKOD", 4), N("SSORSZAM", 5), D("KEZD"), D("VEG"), N("TAJ", 9), C("NEV", 30),
                        N("SZAKAPO", 2), N("SZAKIRO", 2)});
    db = std::make_unique<sql::Database>(dataDir);
    // A failed ensure is a fatal failure in SetUp, and gtest then skips the test body.
    ASSERT_TRUE(ensure::Crtzaras(*db));
    ASSERT_TRUE(ensure::ownedTables(*db));
    ctx.db = db.get();
    ctx.mIdoszak = QStringLiteral("2024.10");
}

void ListTest::TearDown() {
    // ctx.db is cleared before db is reset, so the context never points at a destroyed Database.
    ctx.db = nullptr;
    db.reset();
    installed.reset();
}

void ListTest::add(const char* table, const Fields& fields) {
    dbf::Table& t = db->table(QString::fromLatin1(table));
    // The row holds one null QVariant per schema field; require maps each given name to its index.
    // When a name is given twice, the later value wins.
    std::vector<QVariant> row(size_t(t.schema().count()));
    for (const auto& [name, value] : fields)
        row[size_t(t.schema().require(QString::fromLatin1(name)))] = value;
    t.insertRecord(row);
}

void ListTest::sheet(const QString& period, const QString& sorsz, const QString& resz, const QString& taj,
                     const Fields& more, bool elrend) {
    // An empty resz becomes a null RESZ in both LAP and ELREND, so the order record carries the
    // same key as the sheet.
    const QVariant letter = resz.isEmpty() ? QVariant() : QVariant(resz);
    Fields f = {{"IDOSZAK", period}, {"INTKOD", kProvider}, {"SORSZ", sorsz}, {"RESZ", letter}, {"TAJ", taj}};
    // more comes after the key fields, so a key field named again in more overrides it, because
    // add keeps the later value.
    f.insert(f.end(), more.begin(), more.end());
    add("LAP", f);
    if (elrend)
        add("ELREND", {{"IDOSZAK", period},
                       {"INTKOD", kProvider},
                       {"SORSZ", sorsz},
                       {"RESZ", letter},
                       {"SZAKVET", period + QStringLiteral(".01")}});
}

void ListTest::visit(const QString& period, const QString& sorsz, const QString& resz, const Fields& fields) {
    Fields f = {{"IDOSZAK", period},
                {"INTKOD", kProvider},
                {"SORSZ", sorsz},
                {"RESZ", resz.isEmpty() ? QVariant() : QVariant(resz)}};
    f.insert(f.end(), fields.begin(), fields.end());
    add("LAPB", f);
}

QStringList ListTest::render(band::Report& report, const QString& name) {
    const QString path = dir.file(name);
    EXPECT_TRUE(band::writePdf(band::layout(report, kPrinted), path));
    QStringList pages = pdftext::pages(path);
    // simplified turns runs of whitespace into single blanks, so a row's cells can be searched
    // joined by one space.
    for (QString& p : pages)
        p = p.simplified();
    return pages;
}

} // namespace liststest
