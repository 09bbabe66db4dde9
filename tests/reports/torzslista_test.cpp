/*
 * Tests of the master lists (nurses, doctors, patients, disease codes) read from a temporary Data
 * directory. SetUp creates the APOL, BETEG and ORVOS tables from the catalogue plus a two-field
 * Bnotorzs table, and fills them out of key order. The torzslista functions read each table into a
 * List of rows. The tests check key ordering, blank empty fields and the inclusive bounds of a
 * disease-code range. They then print each list through torzslista::report, band::layout and
 * band::writePdf, and read the file back with pdftext.
 */
#include "app/widgettest.h"
#include "data/catalogue.h"
#include "dbf/table.h"
#include "pdftext.h"
#include "reports/band/layout.h"
#include "reports/printing/paint.h"
#include "reports/torzslista.h"
#include "sql/database.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

namespace {

// A fixed print time gives the footer the known text "2024.06.15 09:30:00".
const QDateTime kPrinted(QDate(2024, 6, 15), QTime(9, 30, 0));

// Converts UTF-8 literals so that expected texts with accents compare correctly.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Turns a braced list into the vector type of List::rows, so the two can be compared with
// EXPECT_EQ.
std::vector<QStringList> rows(std::initializer_list<QStringList> list) {
    return list;
}

// A Data directory with the four master tables, rows added out of key order.
class MasterLists : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<sql::Database> db;

    void SetUp() override {
        db = std::make_unique<sql::Database>(dir.path());
        for (const char* name : {"APOL", "BETEG", "ORVOS"}) {
            const auto& def = catalogue::get(QString::fromLatin1(name));
            db->create(def.fileName, def.fields);
        }
        // The disease-code table is made here with only KOD10 (5 characters) and NEV.
        db->create(QStringLiteral("Bnotorzs.dbf"), {{QStringLiteral("KOD10"), dbf::FieldType::Character, 5, 0},
                                                    {QStringLiteral("NEV"), dbf::FieldType::Character, 60, 0}});
        // Added in descending key order, so the sorted result proves that the rows are ordered by
        // key.
        add("apol", {{"APTAJ", "123456788"}, {"ANEV", "Őszi Győző"}});
        add("apol", {{"APTAJ", "011111110"}, {"ANEV", "Kiss Anna"}});
        add("orvos", {{"ORVOSKOD", "54321"}, {"ONEV", "Dr. Tóth Béla"}});
        add("orvos", {{"ORVOSKOD", "12345"}, {"ONEV", "Dr. Árva Éva"}});
        add("beteg", {{"TAJ", "222222226"},
                      {"NEV", "Nagy Ödön"},
                      {"SZULI", QDate(1931, 2, 3)},
                      {"KOZIGKOD", "1011"},
                      {"CIME1", "Budapest"},
                      {"CIME2", "Fő utca 1."}});
        // With no birth date or address, the last four columns must come back as empty strings.
        add("beteg", {{"TAJ", "111111110"}, {"NEV", "Fehér Irén"}}); // no birth date nor address
        // D4900 lies just above the upper bound and B9999 below the lower one. The codes are added
        // out of order on purpose.
        for (const char* code : {"D4900", "C0000", "B9999", "D4899", "C5010"})
            add("bnotorzs", {{"KOD10", code}, {"NEV", QStringLiteral("Betegség %1").arg(QLatin1String(code))}});
    }

    // Appends a record, sets the given fields and posts it, so each call adds exactly one row.
    void add(const char* table, std::initializer_list<std::pair<const char*, QVariant>> values) {
        dbf::Table& t = db->table(QString::fromLatin1(table));
        t.append();
        for (const auto& [field, value] : values)
            t.setValue(QString::fromLatin1(field), value);
        t.post();
    }
};

TEST_F(MasterLists, RowsInKeyOrderWithEmptyFieldsBlank) {
    EXPECT_EQ(torzslista::apolok(*db).rows, rows({{"011111110", "Kiss Anna"}, {"123456788", s("Őszi Győző")}}));
    EXPECT_EQ(torzslista::orvosok(*db).rows, rows({{"12345", s("Dr. Árva Éva")}, {"54321", s("Dr. Tóth Béla")}}));
    EXPECT_EQ(torzslista::betegek(*db).rows,
              rows({{"111111110", s("Fehér Irén"), "", "", "", ""},
                    {"222222226", s("Nagy Ödön"), "1931.02.03", "1011", "Budapest", s("Fő utca 1.")}}));
    EXPECT_EQ(torzslista::bnok(*db).rows.size(), 5u);
    // Every patient row has one cell for each column.
    EXPECT_EQ(torzslista::betegek(*db).columns.size(), torzslista::betegek(*db).rows.front().size());
}

TEST_F(MasterLists, DiseaseGroupTakesItsBoundsInclusiveAndAsValues) {
    const torzslista::List group =
        torzslista::bnoCsoport(*db, QStringLiteral("C0000"), QStringLiteral("D4899"), s("Daganatok (C00-D48)"));
    QStringList codes;
    for (const QStringList& row : group.rows)
        codes << row.front();
    // Both bounds are included (C0000 and D4899), while the neighbours B9999 and D4900 are left
    // out.
    EXPECT_EQ(codes, (QStringList{"C0000", "C5010", "D4899"}));
    EXPECT_EQ(group.subtitle, s("Daganatok (C00-D48)"));

    // A bound containing quotes must match no rows rather than all of them, which shows the bounds
    // are compared as values.
    EXPECT_TRUE(torzslista::bnoCsoport(*db, QStringLiteral("Z' or '1'='1"), QStringLiteral("Z"), {}).rows.empty());
}

TEST_F(MasterLists, PrintedListsCarryTitleVersionRowsAndPages) {
    widgettest::application();
    // Adds 100 nurses keyed "9" plus eight zero-padded digits, so that i = 99 gives "900000099" on
    // the last page.
    for (int i = 0; i < 100; ++i)
        add("apol", {{"APTAJ", QStringLiteral("9%1").arg(i, 8, 10, QLatin1Char('0'))},
                     {"ANEV", QStringLiteral("Ápoló %1").arg(i)}});
    const torzslista::List nurses = torzslista::apolok(*db);
    band::Report report = torzslista::report(nurses, QStringLiteral("4.11"));
    const QString pdf = dir.file(QStringLiteral("apolok.pdf"));
    // With umask 022, group and others would normally get read access. The check below expects
    // writePdf to give the file owner-only permissions anyway. The old umask is restored
    // afterwards.
    const mode_t umask = ::umask(022);
    ASSERT_TRUE(band::writePdf(band::layout(report, kPrinted), pdf));
    ::umask(umask);
    // The lists name patients and nurses: the file is the account's alone.
    EXPECT_EQ(QFile::permissions(pdf) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const QStringList pages = pdftext::pages(pdf);
    ASSERT_EQ(pages.size(), 3); // 102 rows of 5 mm under a 28 mm header
    const QString first = pages[0].simplified();
    for (const char* expected :
         {"Vozerur uvazivarar uzerirozuvirovavido", "Verzió: 4.11", "Ápolók listája", "Ápoló TAJ száma neve",
          "011111110 Kiss Anna", "123456788 Őszi Győző", "2024.06.15 09:30:00", "Oldal: 1/3"})
        EXPECT_TRUE(first.contains(s(expected))) << expected << "\n" << first.toStdString();
    EXPECT_TRUE(pages[2].simplified().contains(QStringLiteral("900000099 Ápoló 99")));
    EXPECT_TRUE(pages[2].simplified().contains(QStringLiteral("Oldal: 3/3")));

    // Names and addresses of full field width print whole.
    add("beteg", {{"TAJ", "333333332"},
                  {"NEV", "Szentgyörgyvölgyi Bernáth"},
                  {"SZULI", QDate(1940, 12, 31)},
                  {"KOZIGKOD", "3213"},
                  {"CIME1", "Hajdúszoboszló Kossuth L."},
                  {"CIME2", "Magyarországi utca 123/B."}});
    // The added patient fills its fields to their full width, and every one must print whole,
    // without being cut.
    const torzslista::List patients = torzslista::betegek(*db);
    band::Report patientReport = torzslista::report(patients, QStringLiteral("4.11"));
    ASSERT_TRUE(band::writePdf(band::layout(patientReport, kPrinted), pdf));
    const QString patientText = pdftext::text(pdf).simplified();
    for (const char* expected :
         {"Betegek listája", "TAJ szám Név Születési idő Lakcím", "333333332 Szentgyörgyvölgyi Bernáth",
          "1940.12.31 3213 Hajdúszoboszló Kossuth L.", "Magyarországi utca 123/B."})
        EXPECT_TRUE(patientText.contains(s(expected))) << expected << "\n" << patientText.toStdString();

    const torzslista::List group =
        torzslista::bnoCsoport(*db, QStringLiteral("C0000"), QStringLiteral("D4899"), s("Daganatok (C00-D48)"));
    band::Report bno = torzslista::report(group, QStringLiteral("4.11"));
    ASSERT_TRUE(band::writePdf(band::layout(bno, kPrinted), pdf));
    const QString text = pdftext::text(pdf).simplified();
    for (const char* expected :
         {"BNO kódok listája", "Daganatok (C00-D48)", "BNO kód Megnevezés", "D4899 Betegség D4899"})
        EXPECT_TRUE(text.contains(s(expected))) << expected << "\n" << text.toStdString();
    // D4900 is just above the upper bound and must not be listed.
    EXPECT_FALSE(text.contains(QStringLiteral("D4900")));
}

} // namespace
