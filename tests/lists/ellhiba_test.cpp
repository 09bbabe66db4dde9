/*
 * Checks the list of sheets whose order record is missing. hibal reads the sheets of a period, or
 * those sent in it, from the fixture's Data directory, and report prints them. SetUp writes the
 * sheets through ListTest::sheet; its last argument decides whether an ELREND row goes with each
 * sheet.
 */
#include "fixture.h"
#include "reports/ellhiba.h"

#include <gtest/gtest.h>

namespace {

using liststest::s;

class Ellhiba : public liststest::ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        const QString p = QStringLiteral("2024.10");
        // This sheet has no order record, so it is listed, carrying the doctor's code 12345.
        sheet(p, QStringLiteral("00001"), {}, QStringLiteral("111111110"), {{"ORVOSKOD", QStringLiteral("12345")}},
              false);
        sheet(p, QStringLiteral("00002"), {}, QStringLiteral("111111110")); // complete
        // The order record under another partial-invoice letter of the serial number is enough.
        sheet(p, QStringLiteral("00003"), QStringLiteral("A"), QStringLiteral("111111110"));
        sheet(p, QStringLiteral("00003"), QStringLiteral("B"), QStringLiteral("111111110"), {}, false);
        // An earlier period's sheet sent in this one is checked too, one of a later send is not.
        sheet(QStringLiteral("2024.08"), QStringLiteral("00004"), QStringLiteral("C"), QStringLiteral("222222220"),
              {{"ELKULDVE", p}}, false);
        sheet(QStringLiteral("2024.08"), QStringLiteral("00005"), {}, QStringLiteral("222222220"),
              {{"ELKULDVE", QStringLiteral("2024.09")}}, false);
        // A provider code missing from PART still counts and is listed.
        add("LAP", {{"IDOSZAK", p}, {"INTKOD", QStringLiteral("1111")}, {"SORSZ", QStringLiteral("00006")}});
    }
};

TEST_F(Ellhiba, SheetsWithoutOrderRecordOfThePeriodOrSentInIt) {
    const auto rows = ellhiba::hibal(*db, QStringLiteral("2024.10"));
    QStringList listed;
    for (const ellhiba::Hiba& h : rows)
        listed << h.intkod + u'/' + h.sorsz + u'/' + h.idoszak;
    // The expected order puts provider 1111 before 9876. The partial-invoice letter is joined to
    // the serial number as 00004C, and each sheet keeps its own period. Provider 1111 has no PART
    // row, so its inte is empty.
    EXPECT_EQ(listed, (QStringList{"1111/00006/2024.10", "9876/00001/2024.10", "9876/00004C/2024.08"}));
    EXPECT_EQ(rows[1].orvoskod, QStringLiteral("12345"));
    EXPECT_EQ(rows[1].inte, s("Gondos Kéz Otthonápolási Kft."));
    EXPECT_TRUE(rows[0].inte.isEmpty());
    EXPECT_TRUE(ellhiba::hibal(*db, QStringLiteral("2024.11")).empty());
    // A period holding quotes and an or-condition matches no sheet rather than every sheet.
    EXPECT_TRUE(ellhiba::hibal(*db, QStringLiteral("2024.10' or '1'='1")).empty());
}

TEST_F(Ellhiba, PrintedList) {
    band::Report report = ellhiba::report(ellhiba::hibal(*db, QStringLiteral("2024.10")), QStringLiteral("2024.10"),
                                          QStringLiteral("v 4.11"));
    const QStringList pages = render(report);
    ASSERT_EQ(pages.size(), 1);
    // The 00004C row has no doctor's code, so its period follows the TAJ after a single blank.
    for (const char* expected :
         {"Hiányzó elrendelési adatok a 2024.10. havi jelentésben", "Verzió: v 4.11", "Szolgáltató kódja: 1111",
          "Lap sorszám Beteg TAJ száma Elrendelő orvos kódja Jelentési időszak", "00001 111111110 12345 2024.10",
          "00004C 222222220 2024.08", "Ellenőrző hibalista vége", "Oldal: 1"})
        EXPECT_TRUE(pages[0].contains(s(expected))) << expected << "\n" << pages[0].toStdString();
}

} // namespace
