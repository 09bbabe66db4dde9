/*
 * Checks the patient and staff rules that the entry windows use: which required fields are missing
 * and where focus goes, sex text to code and back, the generated identifier, the outcome of a
 * save, and which staff codes or TAJ numbers sheets still reference. The pure functions run as
 * plain tests. The others use RulesTest, a DataTest fixture whose add, addSheet and table helpers
 * fill the tables that the rules read through db.
 */
#include "fixture.h"
#include "masterdata/patientrules.h"
#include "masterdata/staffrules.h"

namespace {

using namespace masterdata;

// Every field of full is filled, so each case lists only what its blank lambda empties. Items
// always come out in one fixed order: TAJ, name, sex, address, birth date, then identifier type
// last, even though azt comes first in Entry. Focus goes to the first listed item's widget, so
// "everything" focuses "btaj". The cases also show that separators alone ("..") or a lone space
// count as blank, and that a blank cim is reported under the address item, which focuses "bkod".
TEST(PatientRules, RequiredFieldsAreListedInOrderAndTheFirstIsFocused) {
    const patients::Entry full{"1",        "123456788", "Kiss Anna", "Nő",        "1234567",
                               "Budapest", "Fő utca 1", "Pécs",      "1950.03.04"};
    // focus is a widget object name in Latin-1, and "" means nothing is missing.
    struct Case {
        const char* what;
        std::function<void(patients::Entry&)> blank;
        QStringList items;
        const char* focus;
    } cases[] = {
        {"nothing blank", [](patients::Entry&) {}, {}, ""},
        {"birth date digits blank",
         [](patients::Entry& e) { e.szuli = QStringLiteral(".."); },
         {QStringLiteral("Beteg születési ideje")},
         "bszido"},
        {"only the identifier type",
         [](patients::Entry& e) { e.azt = QStringLiteral(" "); },
         {QStringLiteral("Azonosító típus")},
         "azt"},
        {"any part of the address", [](patients::Entry& e) { e.cim.clear(); }, {QStringLiteral("Beteg címe")}, "bkod"},
        {"name and sex",
         [](patients::Entry& e) {
             e.nev.clear();
             e.nem.clear();
         },
         {QStringLiteral("Beteg neve"), QStringLiteral("Beteg neme")},
         "Bnev"},
        {"everything",
         [](patients::Entry& e) { e = patients::Entry{}; },
         {QStringLiteral("TAJ szám"), QStringLiteral("Beteg neve"), QStringLiteral("Beteg neme"),
          QStringLiteral("Beteg címe"), QStringLiteral("Beteg születési ideje"), QStringLiteral("Azonosító típus")},
         "btaj"},
    };
    for (const Case& c : cases) {
        // Each case starts from its own copy of full, so blanks from earlier cases do not pile up.
        patients::Entry e = full;
        c.blank(e);
        const patients::Missing m = patients::missing(e);
        EXPECT_EQ(m.items, c.items) << c.what;
        EXPECT_EQ(m.focus, QString::fromLatin1(c.focus)) << c.what;
    }
    // The message is a header followed by each item, and each of them ends in "\r", including the
    // last one.
    patients::Missing two;
    two.items = QStringList{QStringLiteral("TAJ szám"), QStringLiteral("Azonosító típus")};
    EXPECT_EQ(patients::missingMessage(two),
              QStringLiteral("A következő mezők kitöltése kötelező:\rTAJ szám\rAzonosító típus\r"));
}

// nemCode turns the shown text into a one-letter code and nemText turns it back. Empty or unknown
// input gives an empty string, not an error.
TEST(PatientRules, SexTranslatesBothWays) {
    EXPECT_EQ(patients::nemCode(QStringLiteral("Férfi")), QStringLiteral("F"));
    EXPECT_EQ(patients::nemCode(QStringLiteral("Nő")), QStringLiteral("N"));
    EXPECT_EQ(patients::nemCode(QString()), QString());
    EXPECT_EQ(patients::nemText(QStringLiteral("N")), QStringLiteral("Nő"));
    EXPECT_EQ(patients::nemText(QStringLiteral("X")), QString());
}

class RulesTest : public mdtest::DataTest {};

// arg pads i to two digits, so the rows hold 100000000 to 100000011. The expectations fit a first
// candidate of base plus row count that steps past numbers already present. Twelve rows give
// 910000012. After two more are added and one is packed away, thirteen rows give 910000013, which
// is taken, so the result is 910000014.
TEST_F(RulesTest, GeneratedIdentifierSkipsNumbersThatPatientsAlreadyHave) {
    dbf::Table& beteg = table("Beteg");
    for (int i = 0; i < 12; ++i)
        add("Beteg", {QStringLiteral("1000000%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("P%1").arg(i)});
    EXPECT_EQ(patients::generatedId(beteg, 910000000), QStringLiteral("910000012"));
    // After a delete and pack the count falls back onto numbers already given out.
    add("Beteg", {QStringLiteral("910000012"), QStringLiteral("Generált")});
    add("Beteg", {QStringLiteral("910000013"), QStringLiteral("Generált")});
    ASSERT_TRUE(beteg.locate(QStringLiteral("TAJ"), {QStringLiteral("100000000")}));
    beteg.remove();
    beteg.pack();
    EXPECT_EQ(patients::generatedId(beteg, 910000000), QStringLiteral("910000014"));
}

// Record 1 is the one being edited, and a sheet carries its old TAJ. Moving to another patient's
// TAJ gives Duplicate rather than TajOnSheets, so the duplicate check runs before the sheet check.
TEST_F(RulesTest, ChangedTajIsRefusedWhileSheetsCarryTheOldOne) {
    dbf::Table& beteg = table("Beteg");
    add("Beteg", {QStringLiteral("123456788"), QStringLiteral("Kiss Anna")});
    add("Beteg", {QStringLiteral("111111110"), QStringLiteral("Nagy Béla")});
    addSheet(QStringLiteral("2024.05"), QStringLiteral("00001"), QStringLiteral("123456788"));
    patients::Entry e{"1", "222222220", "Kiss Anna", "Nő", "1234567", "Budapest", "Fő utca 1", "Pécs", "1950.03.04"};
    EXPECT_EQ(patients::save(*db, beteg, e, 1), patients::SaveResult::TajOnSheets);
    e.taj = QStringLiteral("111111110");
    EXPECT_EQ(patients::save(*db, beteg, e, 1), patients::SaveResult::Duplicate);
    e.taj = QStringLiteral("123456788");
    // Keeping its own TAJ is not a duplicate of itself. The text sex "Nő" is stored as its code,
    // and the birth date is stored as typed.
    EXPECT_EQ(patients::save(*db, beteg, e, 1), patients::SaveResult::Saved);
    EXPECT_EQ(beteg.record(1).text(beteg.fieldIndex(u"SZULI")), QStringLiteral("1950.03.04"));
    EXPECT_EQ(beteg.record(1).text(beteg.fieldIndex(u"NEME")), QStringLiteral("N"));
    // Without sheets the number may change.
    e.taj = QStringLiteral("222222220");
    e.nev = QStringLiteral("Nagy Béla");
    // Record 2 has no sheets, so its TAJ may change. The live count stays 2 because a nonzero
    // record number updates that row in place.
    EXPECT_EQ(patients::save(*db, beteg, e, 2), patients::SaveResult::Saved);
    EXPECT_EQ(beteg.liveCount(), 2u);
}

// The doctor 300001 appears only in Elrend. 300002 and the first nurse come in through addSheet,
// the second nurse through APTAJ2 posted on the current Lap row, and 333333330 only in the Lapb
// visit row.
TEST_F(RulesTest, SheetReferencesThatBlockADelete) {
    add("Elrend", {QStringLiteral("2024.05"), QString(), QString(), QStringLiteral("00001"), QString(),
                   QStringLiteral("300001")});
    addSheet(QStringLiteral("2024.05"), QStringLiteral("00001"), QStringLiteral("123456788"), QStringLiteral("300002"),
             QStringLiteral("111111110"));
    dbf::Table& lap = table("Lap");
    lap.setValue(u"APTAJ2", QStringLiteral("222222220"));
    lap.post();
    add("Lapb", {QStringLiteral("2024.05"), QString(), QString(), QStringLiteral("00001"), QString(),
                 QStringLiteral("01"), 1, 1, QStringLiteral("2024.05.02"), QStringLiteral("333333330")});
    const staff::Staff& orvos = staff::staff(staff::Kind::Orvos);
    const staff::Staff& apol = staff::staff(staff::Kind::Apol);
    struct Case {
        const staff::Staff* s;
        const char* key;
        bool referenced;
    } cases[] = {
        {&orvos, "300001", true},       // only as the proposing doctor
        {&orvos, "300002", true},       // the ordering doctor
        {&orvos, "300003", false},      //
        {&orvos, "", false},            // an empty code never blocks
        {&apol, "111111110", true},     // first nurse
        {&apol, "222222220", true},     // second nurse
        {&apol, "333333330", true},     // only in the visit rows
        {&apol, "123456788", false},    // a patient, not a nurse
        {&orvos, "' or 1=1 --", false}, // typed text stays a value
    };
    for (const Case& c : cases)
        EXPECT_EQ(staff::referenced(*db, *c.s, QString::fromLatin1(c.key)), c.referenced) << c.key;
    // hasSheets matches only the patient's TAJ: 111111110 sits on the sheet as a nurse and still
    // gives false.
    EXPECT_TRUE(patients::hasSheets(*db, QStringLiteral("123456788")));
    EXPECT_FALSE(patients::hasSheets(*db, QStringLiteral("111111110")));
}

// filled does not trim, so a key of spaces counts, while an empty key or an empty name does not. A
// record number of 0 appends and 1 rewrites that row, so a repeated key only fails on appending.
TEST_F(RulesTest, StaffKeysMustBeFilledAndUnique) {
    EXPECT_TRUE(staff::filled(QStringLiteral("   "), QStringLiteral("Név")));
    EXPECT_FALSE(staff::filled(QString(), QStringLiteral("Név")));
    EXPECT_FALSE(staff::filled(QStringLiteral("300001"), QString()));
    const staff::Staff& orvos = staff::staff(staff::Kind::Orvos);
    dbf::Table& t = table("Orvos");
    EXPECT_EQ(staff::save(t, orvos, QStringLiteral("300001"), QStringLiteral("Abai Béla"), 0),
              staff::SaveResult::Saved);
    EXPECT_EQ(staff::save(t, orvos, QStringLiteral("300001"), QStringLiteral("Más"), 0), staff::SaveResult::Duplicate);
    EXPECT_EQ(staff::save(t, orvos, QStringLiteral("300001"), QStringLiteral("Abai Béla dr."), 1),
              staff::SaveResult::Saved);
    EXPECT_EQ(t.liveCount(), 1u);
    EXPECT_EQ(t.record(1).text(t.fieldIndex(u"ONEV")), QStringLiteral("Abai Béla dr."));
}

} // namespace
