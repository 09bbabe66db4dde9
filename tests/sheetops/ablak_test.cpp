// The recording mode's commands driven through their real windows, offscreen: a sheet goes from
// modified to viewed, cancelled and closed; a first partial invoice is continued.

#include "opsfixture.h"

#include "app/widgettest.h"
#include "dbf/table.h"
#include "sheetlogic/lapment.h"
#include "sheetregister/lapiras.h"
#include "sheetwindows/lapmuvelet.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

using namespace opstest;
using widgettest::onModal;
using widgettest::onModalWhenShown;
using widgettest::typeText;

// SetUp creates the application before the base fixture and writes sheet 00012 as new. It then
// shows a parent window for the commands' dialogs, and TearDown destroys that window before the
// database is released.
class Ablak : public OpsTest {
protected:
    void SetUp() override {
        widgettest::application();
        OpsTest::SetUp();
        lapadat::Lap lap = validSheet(QStringLiteral("00012"));
        lap.vizitdb = 3;
        lapment::ir(ctx, lap, lapment::Kuldes::Uj);
        lapok = std::make_unique<QWidget>();
        lapok->setGeometry(40, 40, 800, 500);
        lapok->show();
    }
    void TearDown() override {
        lapok.reset();
        OpsTest::TearDown();
    }
    // Uses the first LAP record that lapiras finds for the key.
    uint32_t recno(const LapKulcs& k) { return lapiras::sorok(*db, "lap", k).front(); }

    // Finds a child widget by object name. A missing widget is reported by name, and null is
    // returned instead of stopping the test.
    template <class W = QLineEdit>
    static W* w(QWidget* window, const char* name) {
        W* found = window->findChild<W*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    const LapKulcs k = key("2024.03", "00012");
    std::unique_ptr<QWidget> lapok;
};

// Each handler passed to onModal drives the form that the next command opens. Here it checks the
// loaded fields, changes the frequency, queues "yes" for the confirmation and presses ment, so
// Mdosts1Click returns true.
TEST_F(Ablak, SheetIsModifiedViewedCancelledAndClosed) {
    onModal([&](QWidget* form) {
        EXPECT_EQ(form->windowTitle(), s("Elszámolási lap módosítása"));
        EXPECT_EQ(w<QLabel>(form, "m_sorsz")->text(), QStringLiteral("00012"));
        EXPECT_EQ(w(form, "m_nev")->text(), s("Kiss Ágnes"));
        EXPECT_EQ(w(form, "aptaj5")->text(), sheettest::kNurse);
        w(form, "m_gyak")->setText(QStringLiteral("heti 2"));
        messages.answer(true);
        QTest::mouseClick(w<QPushButton>(form, "ment"), Qt::LeftButton);
    });
    EXPECT_TRUE(lapmuvelet::Mdosts1Click(ctx, lapok.get(), recno(k)));
    EXPECT_EQ(texts(), QStringList{s("Adatok ellenőrzése rendben! Elmenthetők ?")});
    EXPECT_EQ(select(QStringLiteral("select gyak from elrend")), (std::vector<std::vector<QString>>{{"heti 2"}}));

    onModal([&](QWidget* form) {
        EXPECT_EQ(form->windowTitle(), s("Elszámolási lap megtekintése"));
        EXPECT_FALSE(w<QGroupBox>(form, "GB1")->isEnabled());
        EXPECT_FALSE(w<QPushButton>(form, "ment")->isEnabled());
        EXPECT_EQ(w(form, "m_gyak")->text(), QStringLiteral("heti 2"));
    });
    // Viewing saves nothing and returns false; the form comes up with its groups and its save
    // button disabled.
    EXPECT_FALSE(lapmuvelet::Megtekints1Click(ctx, lapok.get(), recno(k)));
    // A closed form is freed when the event loop runs on, as it does between two commands of the window.
    QTRY_VERIFY(lapok->findChildren<QDialog*>().isEmpty());

    // Sent with this period's dispatch and past the grace: cancelled, not deleted.
    setLap(k, {{"ELKULDVE", QStringLiteral("2024.03")}});
    messages.clear();
    messages.answer(true);
    // The queued "yes" confirms the cancellation, which marks the sheet "YY"/"S" while keeping its
    // row.
    EXPECT_TRUE(lapmuvelet::Trls1Click(ctx, lapok.get(), recno(k)));
    EXPECT_EQ(lapField(k, "ELKULDVE"), QStringLiteral("YY"));
    EXPECT_EQ(lapField(k, "MODTIPUS"), QStringLiteral("S"));
    // A cancelled sheet of the current period still opens for modification.
    onModal([&](QWidget* form) { EXPECT_EQ(form->windowTitle(), s("Elszámolási lap módosítása")); });
    // The form is closed without saving, so the command returns false.
    EXPECT_FALSE(lapmuvelet::Mdosts1Click(ctx, lapok.get(), recno(k)));
    QTRY_VERIFY(lapok->findChildren<QDialog*>().isEmpty());

    // The date is checked when Tab leaves it, and again when Enter reaches OK without leaving it.
    messages.clear();
    // 2024.03.01 falls before the start of care, 2024.03.02. Tab reports this once and keeps
    // focus, and Return reports it again and leaves the dialog open. 2024.03.20 is then accepted
    // with a "yes".
    onModal([&](QWidget* leido) {
        EXPECT_EQ(leido->windowTitle(), s("Lezárás ideje"));
        QLineEdit* me1 = w(leido, "ME1");
        ASSERT_TRUE(QTest::qWaitForWindowActive(leido));
        EXPECT_TRUE(me1->hasFocus());
        typeText(me1, QStringLiteral("20240301"));
        const QString tooEarly = s("Nem lehet a lezárás dátuma kisebb, mint a szakápolásba vétel dátuma!");
        QTest::keyClick(me1, Qt::Key_Tab);
        QTRY_VERIFY(me1->hasFocus());
        EXPECT_EQ(texts(), QStringList{tooEarly});
        QTest::keyClick(me1, Qt::Key_Return);
        EXPECT_TRUE(leido->isVisible());
        EXPECT_EQ(texts(), (QStringList{tooEarly, tooEarly}));
        me1->selectAll();
        typeText(me1, QStringLiteral("20240320"));
        messages.answer(true);
        QTest::keyClick(me1, Qt::Key_Return);
    });
    EXPECT_TRUE(lapmuvelet::Lezrs1Click(ctx, lapok.get(), recno(k)));
    // After closing, the closing date is stored with dots and the cancellation mark is kept.
    EXPECT_EQ(lapField(k, "LEZDAT"), QStringLiteral("2024.03.20"));
    EXPECT_EQ(lapField(k, "MODTIPUS"), QStringLiteral("S"));
}

TEST_F(Ablak, FirstPartialInvoiceIsContinuedFromTheList) {
    store(sheettest::sheet("2024.02", "00013", "A", {1, 2}));
    store(sheettest::sheet("2024.02", "00014", "A", {1}));
    setLap(key("2024.02", "00014", "A"), {{"TELE", QStringLiteral("*")}});
    dbf::Table& lap = table("LAP");
    lap.setFilter(QStringLiteral("idoszak>='2024.01' and idoszak<='2024.12'"));
    lap.setFiltered(true);
    onModal([&](QWidget* reszlap) {
        EXPECT_EQ(reszlap->objectName(), QStringLiteral("reszlap"));
        EXPECT_TRUE(reszlap->windowTitle().endsWith(s(" választható részszámlái")));
        EXPECT_EQ(w<QTableView>(reszlap, "DBGlap")->model()->rowCount(), 1);
        onModalWhenShown([&](QWidget* form) {
            EXPECT_EQ(form->windowTitle(), s("Elszámolási lap rögzítése"));
            EXPECT_EQ(w<QLabel>(form, "m_sorsz")->text(), QStringLiteral("00013B"));
            EXPECT_EQ(w<QLabel>(form, "m_idosz")->text(), QStringLiteral("2024.03"));
            EXPECT_EQ(w<QLabel>(form, "vszame")->text(), QStringLiteral("2"));
            EXPECT_EQ(w<QLabel>(form, "apdat31")->text(), QStringLiteral("2024.03.31"));
            EXPECT_EQ(w(form, "aptaj1")->text(), QString());
        });
        QTest::keyClick(w<QTableView>(reszlap, "DBGlap"), Qt::Key_Return);
    });
    EXPECT_FALSE(lapmuvelet::Kvetkezrszszmla1Click(ctx, lapok.get()));
    EXPECT_EQ(lap.filter(), QStringLiteral("idoszak>='2024.01' and idoszak<='2024.12'"));
    EXPECT_TRUE(lap.filtered());

    // The release works only in the year of the last close, on full first partial invoices.
    closed("2024.02", {2024, 3, 5});
    onModal([&](QWidget* javit) {
        EXPECT_EQ(w<QTableView>(javit, "DBGlap")->model()->rowCount(), 1);
        messages.answer(true);
        QTest::mouseClick(w<QPushButton>(javit, "valaszt"), Qt::LeftButton);
        EXPECT_EQ(w<QTableView>(javit, "DBGlap")->model()->rowCount(), 0);
    });
    EXPECT_TRUE(lapmuvelet::Rszszmlafelolds1Click(ctx, lapok.get()));
    EXPECT_EQ(lapField(key("2024.02", "00014", "A"), "TELE"), QString());
    EXPECT_EQ(texts().last(), s("A javítás megtörtént! "));
    EXPECT_FALSE(lapmuvelet::Rszszmlafelolds1Click(ctx, lapok.get()));
    EXPECT_EQ(texts().last(), s("Nincs javítható első részszámla!"));
}

} // namespace
