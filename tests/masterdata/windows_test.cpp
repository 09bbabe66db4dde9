/*
 * Drives the patient window and the two staff windows with real clicks and keystrokes, then checks
 * focus, which panels show, the message texts and the stored rows. WindowTest opens one dialog at
 * a time on the fixture's ctx, makes it the active window, and finds widgets by object name.
 * messages comes from DataTest: it records each message shown and answers questions with whatever
 * answer was set beforehand, so answer(true) must come before the click that asks.
 */
#include "app/widgettest.h"
#include "fixture.h"
#include "masterdata/betegfel.h"
#include "masterdata/gridframe.h"
#include "masterdata/szemelyfel.h"
#include "masterdata/tablemodel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace masterdata;

namespace {

class WindowTest : public mdtest::DataTest {
protected:
    std::unique_ptr<QDialog> window;

    // The dialog is built on ctx, so it is destroyed before the base fixture tears down its data.
    void TearDown() override {
        window.reset();
        DataTest::TearDown();
    }
    template <class W>
    W* open() {
        // Assigning a new window destroys the one before it. Waiting for activation lets focus and
        // key events reach the dialog, which the focused() checks depend on.
        window = std::make_unique<W>(ctx);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return static_cast<W*>(window.get());
    }
    template <class T = QLineEdit>
    T* child(const char* name) {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
    // Gives the object name of the application's focus widget, or an empty string when nothing has
    // focus.
    QString focused() const {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
};

// ---------------------------------------------------------------- patients

class PatientsTest : public WindowTest {
protected:
    // Adds the settlement code that "bkod" looks up to fill "bvaros".
    void settlement() { add("Telepul", {QStringLiteral("7654321"), QStringLiteral("Kővágó")}); }
    // Fills the group from `btaj` on with Enter, as the clerk types.
    void fillFromTaj(const QString& taj) {
        QLineEdit* btaj = child("btaj");
        btaj->setFocus();
        widgettest::typeText(btaj, taj);
        enter(btaj);
        widgettest::typeText(child("Bnev"), QStringLiteral("Kiss Anna"));
        enter(child("Bnev"));
        child<QComboBox>("bnem")->setCurrentIndex(1);
        enter(child<QComboBox>("bnem"));
        widgettest::typeText(child("bkod"), QStringLiteral("7654321"));
        enter(child("bkod"));
        EXPECT_EQ(child("bvaros")->text(), QStringLiteral("Kővágó")) << "the settlement's name comes on entering";
        enter(child("bvaros"));
        widgettest::typeText(child("bcim"), QStringLiteral("Fő utca 1"));
        enter(child("bcim"));
        enter(child("Bszhely"));
        widgettest::typeText(child("bszido"), QStringLiteral("19500304"));
    }
};

// Twelve patients make the generated number 910000012, as in the rules test. The number appears
// when focus leaves "azt" with type 0, and "btaj" then turns read-only.
TEST_F(PatientsTest, AddingWithTypeZeroGeneratesAnIdentifierTheClerkCannotChange) {
    settlement();
    for (int i = 0; i < 12; ++i)
        add("Beteg", {QStringLiteral("1000000%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("P")});
    auto* w = open<Tbetegfel>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Betegek megjelenítése"));
    click("uj");
    EXPECT_TRUE(child<QGroupBox>("GBox1")->isVisible());
    // The grid is disabled while the entry group is open.
    EXPECT_FALSE(w->frame()->grid()->isEnabled());
    QLineEdit* azt = child("azt");
    EXPECT_EQ(azt->text(), QStringLiteral("1"));
    azt->selectAll();
    widgettest::typeText(azt, QStringLiteral("0"));
    enter(azt);
    EXPECT_EQ(focused(), QStringLiteral("azt")) << "Enter in azt stays";
    child("Bnev")->setFocus();
    EXPECT_EQ(child("btaj")->text(), QStringLiteral("910000012"));
    EXPECT_TRUE(child("btaj")->isReadOnly());
    // Leaving azt again keeps the number; it is not generated twice.
    azt->setFocus();
    child("Bnev")->setFocus();
    EXPECT_EQ(child("btaj")->text(), QStringLiteral("910000012"));
    widgettest::typeText(child("Bnev"), QStringLiteral("Névtelen"));
    child<QComboBox>("bnem")->setCurrentIndex(0);
    widgettest::typeText(child("bkod"), QStringLiteral("7654321"));
    child("bvaros")->setFocus();
    widgettest::typeText(child("bcim"), QStringLiteral("Fő utca 1"));
    widgettest::typeText(child("bszido"), QStringLiteral("19500304"));
    // Only the question is shown, so all required fields were filled and the new row is current
    // afterwards.
    messages.answer(true);
    click("BB1");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Elmenti a beteg adatait ?")});
    EXPECT_FALSE(child<QGroupBox>("GBox1")->isVisible());
    EXPECT_EQ(w->frame()->table().text(u"TAJ"), QStringLiteral("910000012"));
    EXPECT_EQ(w->frame()->table().liveCount(), 13u);
}

// Enter in "bszido" asks and saves. Combo index 1 is stored as code "N", the settlement name lands
// in CIME1, and focus returns to the grid.
TEST_F(PatientsTest, EnterWalksTheFieldsAndSavesFromTheBirthDate) {
    settlement();
    open<Tbetegfel>();
    click("uj");
    fillFromTaj(QStringLiteral("123456788"));
    messages.answer(true);
    enter(child("bszido"));
    EXPECT_FALSE(child<QGroupBox>("GBox1")->isVisible());
    dbf::Table& beteg = table("Beteg");
    ASSERT_EQ(beteg.liveCount(), 1u);
    EXPECT_EQ(beteg.record(1).text(beteg.fieldIndex(u"NEV")), QStringLiteral("Kiss Anna"));
    EXPECT_EQ(beteg.record(1).text(beteg.fieldIndex(u"NEME")), QStringLiteral("N"));
    EXPECT_EQ(beteg.record(1).text(beteg.fieldIndex(u"CIME1")), QStringLiteral("Kővágó"));
    EXPECT_EQ(beteg.record(1).text(beteg.fieldIndex(u"SZULI")), QStringLiteral("1950.03.04"));
    EXPECT_EQ(focused(), QStringLiteral("DBGBeteg"));
}

// A duplicate TAJ is refused after the question, with the group left open and focus on "btaj".
TEST_F(PatientsTest, RefusalsKeepTheGroupOpen) {
    settlement();
    add("Beteg", {QStringLiteral("123456788"), QStringLiteral("Kiss Anna")});
    open<Tbetegfel>();
    click("uj");
    fillFromTaj(QStringLiteral("123456788"));
    messages.answer(true);
    click("BB1");
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Ilyen beteg már létezik !"));
    EXPECT_TRUE(child<QGroupBox>("GBox1")->isVisible());
    EXPECT_EQ(focused(), QStringLiteral("btaj"));
    EXPECT_EQ(table("Beteg").liveCount(), 1u);

    // A birth date after the period: the date check runs before the question.
    messages.clear();
    child("btaj")->setText(QStringLiteral("111111110"));
    child("bszido")->setText(QStringLiteral("2030.01.01"));
    click("BB1");
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_NE(messages.texts().last(), QStringLiteral("Elmenti a beteg adatait ?"));
    EXPECT_EQ(focused(), QStringLiteral("bszido"));

    // An empty birth date is listed and focused; nothing is saved.
    messages.clear();
    child("bszido")->clear();
    click("BB1");
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("A következő mezők kitöltése kötelező:\rBeteg születési ideje\r")});
    EXPECT_EQ(focused(), QStringLiteral("bszido"));
    EXPECT_EQ(table("Beteg").liveCount(), 1u);
}

// An invalid TAJ only warns and lets focus move on. A sex with no choice, or an unknown settlement
// code, keeps focus in the field.
TEST_F(PatientsTest, FieldRulesOnExit) {
    open<Tbetegfel>();
    click("uj");
    child("btaj")->setFocus();
    widgettest::typeText(child("btaj"), QStringLiteral("123456789"));
    enter(child("btaj"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Nem létező TAJ szám!")});
    EXPECT_EQ(focused(), QStringLiteral("Bnev")) << "an invalid TAJ is only warned";
    messages.clear();
    child<QComboBox>("bnem")->setFocus();
    enter(child<QComboBox>("bnem"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("A nem csak nő, vagy férfi lehet!")});
    EXPECT_EQ(focused(), QStringLiteral("bnem"));
    messages.clear();
    child<QComboBox>("bnem")->setCurrentIndex(0);
    enter(child<QComboBox>("bnem"));
    widgettest::typeText(child("bkod"), QStringLiteral("9999999"));
    enter(child("bkod"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Nincs ilyen település a törzsben!")});
    EXPECT_EQ(focused(), QStringLiteral("bkod"));
    // Mégse leaves without the field's check and without saving.
    messages.clear();
    click("BB2");
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_FALSE(child<QGroupBox>("GBox1")->isVisible());
    EXPECT_EQ(child("Bnev")->maxLength(), 25);
    EXPECT_EQ(child("bcim")->maxLength(), 25);
}

// The stored code "N" shows as "Nő". "btaj" is read-only on opening and becomes editable once
// focus has left "azt".
TEST_F(PatientsTest, ChangingKeepsTheKeyUnlessTheTypeIsLeftAndRefusesATajOnSheets) {
    add("Telepul", {QStringLiteral("7654321"), QStringLiteral("Kővágó")});
    table("Beteg").appendRow({QStringLiteral("123456788"), QStringLiteral("Kiss Anna"), QStringLiteral("N"),
                              QStringLiteral("1"), QStringLiteral("7654321"), QStringLiteral("Kővágó"),
                              QStringLiteral("Fő utca 1"), QStringLiteral("Pécs"), QStringLiteral("1950.03.04")});
    addSheet(QStringLiteral("2024.05"), QStringLiteral("00001"), QStringLiteral("123456788"));
    auto* w = open<Tbetegfel>();
    click("modos");
    EXPECT_TRUE(w->modifying());
    EXPECT_EQ(child<QComboBox>("bnem")->currentText(), QStringLiteral("Nő"));
    EXPECT_EQ(child("bszido")->text(), QStringLiteral("1950.03.04"));
    EXPECT_TRUE(child("btaj")->isReadOnly());
    EXPECT_EQ(focused(), QStringLiteral("Bnev"));
    child("azt")->setFocus();
    child("Bnev")->setFocus();
    EXPECT_FALSE(child("btaj")->isReadOnly());
    child("btaj")->setText(QStringLiteral("111111110"));
    messages.answer(true);
    click("BB1");
    // The refusal also puts the old TAJ back into the field, and the stored row keeps it.
    EXPECT_EQ(messages.texts().last(),
              QStringLiteral("A beteg szerepel az elszámolásban,\ra TAJ száma nem módosítható!"));
    EXPECT_EQ(child("btaj")->text(), QStringLiteral("123456788"));
    EXPECT_EQ(table("Beteg").record(1).text(0), QStringLiteral("123456788"));
}

// The first row shown is 111111110, and Down moves to the patient with a sheet. Deleting that one
// is refused without a question.
TEST_F(PatientsTest, DeleteIsRefusedForAPatientWithSheetsAndPacksOtherwise) {
    add("Beteg", {QStringLiteral("123456788"), QStringLiteral("Kiss Anna")});
    add("Beteg", {QStringLiteral("111111110"), QStringLiteral("Nagy Béla")});
    addSheet(QStringLiteral("2024.05"), QStringLiteral("00001"), QStringLiteral("123456788"));
    auto* w = open<Tbetegfel>();
    ASSERT_EQ(w->frame()->table().text(u"TAJ"), QStringLiteral("111111110"));
    QTest::keyClick(w->frame()->grid(), Qt::Key_Down);
    ASSERT_EQ(w->frame()->table().text(u"TAJ"), QStringLiteral("123456788"));
    click("torol");
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("A beteg szerepel az elszámolásban,\raz adatai nem törölhetők!!")});
    messages.clear();
    w->frame()->grid()->setFocus();
    QTest::keyClick(w->frame()->grid(), Qt::Key_Up);
    messages.answer(true);
    click("torol");
    // After the yes answer the row is removed and packed, the model drops it, and focus returns to
    // the grid.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Biztosan törli a beteg adatait ?")});
    EXPECT_EQ(table("Beteg").recordCount(), 1u) << "packed";
    EXPECT_EQ(w->frame()->model()->rowCount(), 1);
    EXPECT_EQ(focused(), QStringLiteral("DBGBeteg"));
}

// The entry part opens below the list: the window grows taller, never wider, and the buttons stay put.
TEST_F(WindowTest, EntryPanelKeepsTheWindowsWidth) {
    // Each check measures the window before opening its entry part; qWait(1) lets pending layout
    // finish before the width is read. window.reset() closes the dialog, so the next open starts
    // fresh.
    const auto check = [&](const char* entry) {
        QTest::qWait(1);
        const int width = window->width();
        const QPoint buttons = child<QPushButton>("uj")->mapTo(window.get(), QPoint());
        const int height = window->height();
        click("uj");
        ASSERT_TRUE(child<QWidget>(entry)->isVisible()) << entry;
        QTest::qWait(1);
        EXPECT_EQ(window->width(), width) << entry;
        EXPECT_GT(window->height(), height) << entry;
        EXPECT_EQ(child<QPushButton>("uj")->mapTo(window.get(), QPoint()), buttons) << entry;
        window.reset();
    };
    open<Tbetegfel>();
    check("GBox1");
    open<TOrvosfel>();
    check("Panel1");
    open<TApolfel>();
    check("Panel1");
}

// ---------------------------------------------------------------- doctors and nurses

class StaffTest : public WindowTest {};

// The seventh typed character is dropped, so "OP" keeps six. Enter in "Onev" asks and then reports
// the duplicate, with the panel still open and focus back in "OP".
TEST_F(StaffTest, DoctorDuplicateKeepsThePanelOpenAndAKeyOfSpacesCountsAsFilled) {
    add("Orvos", {QStringLiteral("300001"), QStringLiteral("Abai Béla")});
    auto* w = open<TOrvosfel>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Orvosok megjelenítése"));
    click("uj");
    QLineEdit* op = child("OP");
    EXPECT_EQ(focused(), QStringLiteral("OP"));
    widgettest::typeText(op, QStringLiteral("3000012"));
    EXPECT_EQ(op->text(), QStringLiteral("300001"));
    enter(op);
    EXPECT_EQ(focused(), QStringLiteral("Onev"));
    widgettest::typeText(child("Onev"), QStringLiteral("Más Orvos"));
    messages.answer(true);
    enter(child("Onev"));
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("Elmenti az orvos adatait ?"), QStringLiteral("Ilyen orvos már létezik !")}));
    EXPECT_TRUE(child<QWidget>("Panel1")->isVisible());
    EXPECT_EQ(focused(), QStringLiteral("OP"));

    messages.clear();
    // A key of three spaces passes the filled check and is saved, giving two rows.
    op->setText(QStringLiteral("   "));
    messages.answer(true);
    click("BB1");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Elmenti az orvos adatait ?")});
    EXPECT_EQ(table("Orvos").liveCount(), 2u);
    EXPECT_FALSE(child<QWidget>("Panel1")->isVisible());

    // That row has no code now: it can be deleted, not changed.
    messages.clear();
    // The row saved with spaces reads back with an empty ORVOSKOD and comes first. Changing it is
    // refused and the panel stays shut.
    w->frame()->table().first();
    w->frame()->refresh();
    ASSERT_TRUE(w->frame()->table().text(u"ORVOSKOD").isEmpty());
    click("modos");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Nem lehet módosítani, csak törölni az üres adatot!")});
    EXPECT_FALSE(child<QWidget>("Panel1")->isVisible());
}

// The doctor's code appears only in Elrend and the nurse's only in Lapb. Either reference alone
// blocks the delete.
TEST_F(StaffTest, DeleteRefusalsAndTheEmptyTable) {
    struct Case {
        staff::Kind kind;
        const char* table;
        std::vector<QVariant> row;
        const char* refusal;
    } cases[] = {
        {staff::Kind::Orvos,
         "Orvos",
         {QStringLiteral("300001"), QStringLiteral("Abai Béla")},
         "Az orvos szerepel az elszámolásban, az adatai nem törölhetők!!"},
        {staff::Kind::Apol,
         "Apol",
         {QStringLiteral("333333330"), QStringLiteral("Ápoló Anna")},
         "Az ápoló szerepel az elszámolásban, az adatai nem törölhetők!!"},
    };
    // The doctor only proposes a sheet (ELREND), the nurse only visits (LAPB).
    add("Elrend", {QStringLiteral("2024.05"), QString(), QString(), QStringLiteral("00001"), QString(),
                   QStringLiteral("300001")});
    add("Lapb", {QStringLiteral("2024.05"), QString(), QString(), QStringLiteral("00001"), QString(),
                 QStringLiteral("01"), 1, 1, QStringLiteral("2024.05.02"), QStringLiteral("333333330")});
    for (const Case& c : cases) {
        messages.clear();
        // TSzemelyfel is built straight from a kind, and assigning it destroys the window from the
        // previous case.
        window = std::make_unique<TSzemelyfel>(c.kind, ctx);
        window->show();
        click("torol");
        // On an empty table Törlés does nothing and shows no message.
        EXPECT_TRUE(messages.texts().isEmpty()) << "an empty table: nothing to delete";
        add(c.table, c.row);
        static_cast<TSzemelyfel*>(window.get())->frame()->refresh();
        click("torol");
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(table(c.table).liveCount(), 1u);
    }
}

// Unlike the patient's "btaj", an invalid "Etaj" keeps focus. Saving checks the number again, so
// nothing is stored.
TEST_F(StaffTest, NurseTajIsCheckedOnExitAndAgainOnSave) {
    open<TApolfel>();
    click("uj");
    widgettest::typeText(child("Etaj"), QStringLiteral("123456789"));
    enter(child("Etaj"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Nem létező TAJ szám!")});
    EXPECT_EQ(focused(), QStringLiteral("Etaj"));
    messages.clear();
    child("Enev")->setText(QStringLiteral("Ápoló Anna"));
    click("BB1");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Nem létező TAJ szám!")});
    EXPECT_EQ(table("Apol").liveCount(), 0u);
    EXPECT_EQ(child("Enev")->maxLength(), 25);
}

} // namespace
