#include "sheetentry/lapfeluj.h"

#include "app/widgettest.h"
#include "sheetlogic/fixture.h"
#include "support/printing.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using sheettest::kNurse;
using sheettest::kPatient;
using sheettest::s;

using widgettest::application;
using widgettest::onModal;
using widgettest::typeText;

class FormTest : public sheettest::SheetTest {
protected:
    void SetUp() override {
        application();
        SheetTest::SetUp();
        form = std::make_unique<Tlapuj>(ctx);
    }
    void TearDown() override {
        form.reset();
        SheetTest::TearDown();
    }

    void open(const lapadat::Lap& lap) {
        form->betolt(lap);
        form->show();
        reactivate();
    }
    // The form active again, as the window manager makes it when a dialog over it closes.
    void reactivate() {
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    template <class W = QLineEdit>
    W* w(const QString& name) {
        W* found = form->findChild<W*>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    QString focusName() const { return focused() ? focused()->objectName() : QString(); }

    // Types into the focused field, then Enter moves on.
    void enter(const QString& text = {}) {
        QWidget* f = focused();
        ASSERT_TRUE(f);
        if (!text.isEmpty())
            typeText(f, text);
        QTest::keyClick(f, Qt::Key_Return);
    }
    void tab(int times = 1) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(focused(), Qt::Key_Tab);
    }

    std::unique_ptr<Tlapuj> form;
};

// A whole new sheet typed key by key through the three pages, saved, and read back from the tables.
TEST_F(FormTest, SheetTypedThroughThePagesIsSaved) {
    open(lapadat::ujLap(ctx.mIdoszak, QStringLiteral("00001"), {}));
    EXPECT_EQ(form->windowTitle(), s("Elszámolási lap rögzítése"));
    EXPECT_EQ(w<QLabel>("m_sorsz")->text(), QStringLiteral("00001"));
    EXPECT_EQ(w<QLabel>("m_idosz")->text(), QStringLiteral("2024.03"));
    ASSERT_EQ(focusName(), QStringLiteral("m_aztip"));

    enter(); // identifier type stays "1"
    ASSERT_EQ(focusName(), QStringLiteral("m_taj"));
    enter(kPatient);
    enter(s("Kiss Ágnes"));
    ASSERT_EQ(focusName(), QStringLiteral("bnem"));
    QTest::keyClick(focused(), Qt::Key_Down);
    QTest::keyClick(focused(), Qt::Key_Down);
    EXPECT_EQ(w<QComboBox>("bnem")->currentText(), s("Nő"));
    enter();
    enter(QStringLiteral("1234567")); // the settlement's name is filled and the street comes next
    EXPECT_EQ(w("m_cim1")->text(), s("Vác"));
    ASSERT_EQ(focusName(), QStringLiteral("m_cim2"));
    enter(s("Fő utca 2."));
    enter(s("Szeged"));
    enter(QStringLiteral("19400506"));
    EXPECT_EQ(w("m_szido")->text(), QStringLiteral("1940.05.06"));
    ASSERT_EQ(focusName(), QStringLiteral("CB1"));
    QTest::keyClick(focused(), Qt::Key_Space);
    enter();
    enter(); // payment category "01"
    enter(); // citizenship "HUN"
    ASSERT_EQ(focusName(), QStringLiteral("m_fekvd"));
    enter();
    enter();
    enter(); // inpatient days "0"
    ASSERT_EQ(focusName(), QStringLiteral("m_alapb"));
    enter(QStringLiteral("e1190")); // upper case by the mask
    EXPECT_EQ(w("m_alapb")->text(), QStringLiteral("E1190"));
    EXPECT_EQ(w<QLabel>("bno2")->text(), s("Diabetes mellitus"));
    enter();
    enter(QStringLiteral("I6340"));
    enter();
    ASSERT_EQ(focusName(), QStringLiteral("m_eorv"));
    enter(QStringLiteral("12345")); // an unknown doctor: the name is typed next
    ASSERT_EQ(focusName(), QStringLiteral("orv1"));
    enter(s("Dr. Fehér Béla"));
    enter();
    ASSERT_EQ(focusName(), QStringLiteral("orv2"));
    enter(); // the last field of page 1 goes on to page 2
    EXPECT_EQ(w<QTabWidget>("PC1")->currentWidget()->objectName(), QStringLiteral("TS2"));
    ASSERT_EQ(focusName(), QStringLiteral("m_elrend"));

    enter(QStringLiteral("20240301"));
    enter(QStringLiteral("20240302"));
    w("m_elviz")->selectAll();
    enter(QStringLiteral("14"));
    enter(QStringLiteral("heti 3"));
    w("m_elszam")->selectAll();
    enter(QStringLiteral("1"));
    enter(); // visits accounted so far "0"
    enter();
    enter(); // permission number "0"
    ASSERT_EQ(focusName(), QStringLiteral("m_engdat"));
    // Entering the activities field opens the activities dialog.
    onModal([](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("LB1"));
        ASSERT_TRUE(list);
        for (const int line : {0, 1, 2})
            list->item(line)->setSelected(true);
        list->setCurrentRow(2, QItemSelectionModel::Select);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("valasztas")), Qt::LeftButton);
    });
    enter();
    reactivate();
    ASSERT_EQ(focusName(), QStringLiteral("Etev"));
    EXPECT_TRUE(w("Etev")->text().startsWith(QStringLiteral("123a")));
    enter();
    ASSERT_EQ(focusName(), QStringLiteral("CB2"));
    QTest::keyClick(focused(), Qt::Key_Down);
    enter(); // a chosen patient state goes on to the day rows
    EXPECT_EQ(w<QTabWidget>("PC1")->currentWidget()->objectName(), QStringLiteral("TS3"));
    ASSERT_EQ(focusName(), QStringLiteral("ellt1"));

    QApplication::clipboard()->clear();
    for (const int day : {3, 5, 7}) {
        w(QStringLiteral("ellt%1").arg(day))->setFocus();
        typeText(focused(), QStringLiteral("2"));
        tab();
        typeText(focused(), QStringLiteral("1"));
        tab();
        typeText(focused(), kNurse);
        tab();
        ASSERT_EQ(focusName(), QStringLiteral("ellt%1").arg(day + 1));
    }
    EXPECT_EQ(w<QLabel>("vszam")->text(), QStringLiteral("3"));
    EXPECT_EQ(QApplication::clipboard()->text(), kNurse); // ready for the next row

    messages.answer(true);
    QTest::mouseClick(w<QPushButton>("ment"), Qt::LeftButton);
    EXPECT_EQ(texts(), QStringList{s("Adatok ellenőrzése rendben! Elmenthetők ?")});
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->mentve());

    using Rows = std::vector<std::vector<QString>>;
    EXPECT_EQ(select(QStringLiteral("select idoszak, sorsz, resz, taj, aztip, terkat, allamp, tpotl, bnorov, bnofo, "
                                    "orvoskod, elszam, szviz, tevkodok from lap")),
              (Rows{{"2024.03", "00001", "", kPatient, "1", "01", "HUN", "I", "E1190", "I6340", "12345", "1", "3",
                     w("Etev")->text().trimmed()}}));
    EXPECT_EQ(select(QStringLiteral("select sorsz, elrend, szakvet, elvizdb, gyak, engszam from elrend")),
              (Rows{{"00001", "2024.03.01", "2024.03.02", "14", "heti 3", "0"}}));
    EXPECT_EQ(select(QStringLiteral("select apdatum, elltip, tevkod, aptaj, onkep from lapb order by apdatum")),
              (Rows{{"2024.03.03", "2", "1", kNurse, "1"},
                    {"2024.03.05", "2", "1", kNurse, "1"},
                    {"2024.03.07", "2", "1", kNurse, "1"}}));
    EXPECT_EQ(select(QStringLiteral("select nev, neme, cime1, cime2, szulh, szuli from beteg where taj=?"), {kPatient}),
              (Rows{{s("Kiss Ágnes"), "N", s("Vác"), s("Fő utca 2."), s("Szeged"), "1940.05.06"}}));
    EXPECT_EQ(select(QStringLiteral("select onev from orvos where orvoskod='12345'")), (Rows{{s("Dr. Fehér Béla")}}));
}

// A field whose exit fails keeps the focus with its message; once mended the focus moves on. A failed
// field never keeps the user from closing the form.
TEST_F(FormTest, FailedExitPutsTheFocusBackButNeverBlocksClosing) {
    struct Case {
        const char* field;
        const char* typed;
        const char* message; // empty: the date check's own message
        const char* mended;
    };
    const Case cases[] = {
        {"m_alapb", "z7490", "Nem lehet \"Z\"-s kódot beírni!", "E1190"},
        {"m_ellatd", "E1190", "Csak \"Z\"-s kódot beírni!", "Z7490"},
        {"m_fodiag", "A0000", "Nincs a BNO kód a törzsben!", "I6340"},
        {"m_kozigkod", "7654321", "Nincs ilyen település", "1234567"},
        {"m_szido", "18900101", "", "19400506"},
        {"m_elviz", "15", "Az elrendelt vizitszám nem lehet több 14-nél és nem lehet 0!", "14"},
        {"m_engszam", "-9", "Csak szám írható a mezőbe!", "0"},
        {"m_fapnap", "3", "A fekvőbeteg-intézeti diagnózis nincs kitöltve, a nap üresen marad!", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        form = std::make_unique<Tlapuj>(ctx);
        open(validSheet());
        QLineEdit* field = w(QString::fromLatin1(c.field));
        w<QTabWidget>("PC1")->setCurrentWidget(field->parentWidget()->parentWidget());
        field->setFocus();
        field->selectAll();
        typeText(field, s(c.typed));
        messages.clear();
        tab();
        ASSERT_FALSE(texts().isEmpty());
        if (*c.message) {
            EXPECT_EQ(texts().front(), s(c.message));
        }
        if (!c.mended) {
            // Days without an inpatient diagnosis are reset and the focus goes on to the next diagnosis.
            EXPECT_EQ(field->text(), QStringLiteral("0"));
            EXPECT_EQ(focusName(), QStringLiteral("m_alapb"));
            continue;
        }
        EXPECT_EQ(focused(), field);
        field->selectAll();
        typeText(field, s(c.mended));
        messages.clear();
        tab();
        EXPECT_EQ(texts(), QStringList());
        EXPECT_NE(focused(), field);
    }

    // A wrong code left in a field, then Kilépés: no message, nothing saved, the form closes.
    form = std::make_unique<Tlapuj>(ctx);
    open(validSheet());
    w("m_kiserd")->setFocus();
    typeText(focused(), QStringLiteral("Z1"));
    messages.clear();
    QTest::mouseClick(w<QPushButton>("BB1"), Qt::LeftButton);
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->mentve());
    EXPECT_TRUE(select(QStringLiteral("select sorsz from lap")).empty());
}

// The save checks everything again: a sheet with a blank required field is refused with the list and
// the form stays open on page 1.
TEST_F(FormTest, SaveOfAnIncompleteSheetKeepsTheFormOpen) {
    lapadat::Lap lap = validSheet();
    lap.m_gyak.clear();
    open(lap);
    w<QTabWidget>("PC1")->setCurrentIndex(2);
    QTest::mouseClick(w<QPushButton>("ment"), Qt::LeftButton);
    EXPECT_EQ(texts(), (QStringList{s("A következő mezők kitöltése kötelező:\rGyakoriság szövege\r"),
                                    s("Hibás adatok miatt az elszámolási lap nem menthető!!")}));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(w<QTabWidget>("PC1")->currentIndex(), 0);
    EXPECT_EQ(focusName(), QStringLiteral("m_taj"));
    EXPECT_TRUE(select(QStringLiteral("select sorsz from lap")).empty());
}

// Answering "Nem" closes the form without writing; a new sheet whose key is taken keeps the form open;
// Esc never closes it.
TEST_F(FormTest, SaveAnsweredNoOrRefusedAsDuplicate) {
    open(validSheet());
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    messages.answer(false);
    QTest::mouseClick(w<QPushButton>("ment"), Qt::LeftButton);
    EXPECT_EQ(texts(), QStringList{s("Adatok ellenőrzése rendben! Elmenthetők ?")});
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->mentve());
    EXPECT_TRUE(select(QStringLiteral("select sorsz from lap")).empty());

    store(sheettest::sheet("2024.03", "00001", "", {20}, QStringLiteral("333333330")));
    messages.clear();
    open(validSheet());
    messages.answer(true);
    QTest::mouseClick(w<QPushButton>("ment"), Qt::LeftButton);
    EXPECT_EQ(texts(), (QStringList{s("Adatok ellenőrzése rendben! Elmenthetők ?"),
                                    s("Már létezik ez a lap, így újként nem menthető!")}));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(select(QStringLiteral("select taj from lap")), (std::vector<std::vector<QString>>{{"333333330"}}));
}

// Modify mode replaces the recorded sheet: five stored visits saved as three leave three.
TEST_F(FormTest, ModifyModeReplacesTheSheet) {
    store(sheettest::sheet("2024.03", "00001", "", {3, 5, 7, 9, 11}));
    lapadat::Lap lap = validSheet(QStringLiteral("00001"), {}, {3, 5, 7});
    lap.mod = lapadat::Mod::Modosit;
    open(lap);
    EXPECT_EQ(form->windowTitle(), s("Elszámolási lap módosítása"));
    EXPECT_TRUE(w<QPushButton>("ment")->isEnabled());
    messages.answer(true);
    QTest::mouseClick(w<QPushButton>("ment"), Qt::LeftButton);
    EXPECT_EQ(texts(), QStringList{s("Adatok ellenőrzése rendben! Elmenthetők ?")});
    EXPECT_TRUE(form->mentve());
    EXPECT_EQ(select(QStringLiteral("select apdatum from lapb order by apdatum")),
              (std::vector<std::vector<QString>>{{"2024.03.03"}, {"2024.03.05"}, {"2024.03.07"}}));
    EXPECT_EQ(select(QStringLiteral("select szviz from lap")), (std::vector<std::vector<QString>>{{"3"}}));
}

TEST_F(FormTest, ViewModeIsReadOnly) {
    lapadat::Lap lap = validSheet();
    lap.mod = lapadat::Mod::Megtekint;
    lap.vszame = 5;
    open(lap);
    EXPECT_EQ(form->windowTitle(), s("Elszámolási lap megtekintése"));
    for (const char* gb : {"GB1", "GB2", "GB3", "GB4", "GB5", "GB6"})
        EXPECT_FALSE(w<QGroupBox>(QString::fromLatin1(gb))->isEnabled()) << gb;
    EXPECT_FALSE(w<QPushButton>("ment")->isEnabled());
    EXPECT_TRUE(w<QPushButton>("BB1")->isEnabled());
    EXPECT_EQ(w("m_taj")->text(), kPatient);
    typeText(w("m_taj"), QStringLiteral("9"));
    QTest::mouseDClick(w("m_taj"), Qt::LeftButton); // no chooser opens
    EXPECT_EQ(w("m_taj")->text(), kPatient);
    EXPECT_TRUE(w<QLabel>("vszame")->isHidden() == false);
    EXPECT_EQ(w<QLabel>("vszame")->text(), QStringLiteral("5"));
    QTest::mouseClick(w<QPushButton>("ment"), Qt::LeftButton);
    // Nothing can be lost here: Esc closes the form.
    QTest::keyClick(focused() ? focused() : form.get(), Qt::Key_Escape);
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->mentve());
}

// Rows 29 to 31 follow the month; the panel of payment category and citizenship and the first field
// follow the period.
TEST_F(FormTest, DayRowsAndPanelFollowThePeriod) {
    struct Case {
        const char* period;
        int days;
        bool panel;
    };
    for (const Case c : {Case{"2024.02", 29, true}, Case{"2023.02", 28, true}, Case{"2015.04", 30, false},
                         Case{"2016.01", 31, true}}) {
        SCOPED_TRACE(c.period);
        ctx.mIdoszak = QString::fromLatin1(c.period);
        open(lapadat::ujLap(ctx.mIdoszak, QStringLiteral("00007"), QStringLiteral("A")));
        EXPECT_EQ(w<QLabel>("m_sorsz")->text(), QStringLiteral("00007A"));
        for (int d = 28; d <= 31; ++d) {
            for (const char* prefix : {"apdat", "ellt", "tevk", "aptaj"})
                EXPECT_EQ(w<QWidget>(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(d))->isHidden() == false,
                          d <= c.days)
                    << prefix << d;
        }
        EXPECT_EQ(w<QLabel>(QStringLiteral("apdat%1").arg(c.days))->text(),
                  QString::fromLatin1(c.period) + QStringLiteral(".%1").arg(c.days));
        EXPECT_EQ(w<QWidget>("P1")->isHidden() == false, c.panel);
        EXPECT_EQ(focusName(), c.panel ? QStringLiteral("m_aztip") : QStringLiteral("m_taj"));
        EXPECT_FALSE(w<QLabel>("vszame")->isHidden() == false);
        form->hide();
    }
}

// A click into a masked field, then keys, as a clerk moves with the mouse: the keys land from the first
// blank of the mask (the click itself lands after the blanks' narrow text, at the end of the full-length
// mask), and a half-typed date goes on where it stopped.
TEST_F(FormTest, KeysTypedAfterAClickIntoAMaskedFieldAreTaken) {
    struct Case {
        const char* field;
        const char* before; // already in the field
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {"m_alapb", "", "I10", "I10"},
        {"m_fekvd", "", "e1190", "E1190"},
        {"m_fekdat", "", "20240305", "2024.03.05"},
        {"m_szido", "1940", "0506", "1940.05.06"},
        {"m_elrend", "", "20240301", "2024.03.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        form = std::make_unique<Tlapuj>(ctx);
        open(lapadat::ujLap(ctx.mIdoszak, QStringLiteral("00001"), {}));
        QLineEdit* field = w(QString::fromLatin1(c.field));
        w<QTabWidget>("PC1")->setCurrentWidget(field->parentWidget()->parentWidget());
        field->setText(QString::fromLatin1(c.before));
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        ASSERT_EQ(focused(), field);
        typeText(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(field->text(), QString::fromLatin1(c.expected));
    }
}

// The care-type chooser opens on its first line, framed as current: Enter or "Választ" takes that line,
// as the clerk sees it, and so do Down, Up, Enter.
TEST_F(FormTest, CareTypeChooserTakesTheLineItOpensOn) {
    open(validSheet());
    w<QTabWidget>("PC1")->setCurrentIndex(2);
    const std::vector<std::function<void(QWidget*, QListWidget*)>> choices = {
        [](QWidget*, QListWidget* list) { QTest::keyClick(list, Qt::Key_Return); },
        [](QWidget* dialog, QListWidget*) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("valaszt")), Qt::LeftButton);
        },
        [](QWidget*, QListWidget* list) {
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Up);
            QTest::keyClick(list, Qt::Key_Return);
        },
    };
    int day = 10;
    for (const auto& choose : choices) {
        SCOPED_TRACE(day);
        QLineEdit* ellt = w(QStringLiteral("ellt%1").arg(day++));
        ellt->setFocus();
        onModal([&choose](QWidget* dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("LB"));
            ASSERT_TRUE(list);
            EXPECT_EQ(list->currentRow(), 0);
            choose(dialog, list);
        });
        QTest::mouseDClick(ellt, Qt::LeftButton);
        reactivate();
        EXPECT_EQ(ellt->text(), QStringLiteral("2"));
    }
}

// Double-clicking a day row's care type offers the care types; the chosen code goes into that field.
// The nurse check names a row that is only partly filled.
TEST_F(FormTest, DayRowHelpAndPartlyFilledRow) {
    open(validSheet());
    w<QTabWidget>("PC1")->setCurrentIndex(2);
    QLineEdit* ellt = w("ellt10");
    ellt->setFocus();
    onModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), s("Ellátás típusa választás"));
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("LB"));
        ASSERT_TRUE(list);
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Return);
    });
    QTest::mouseDClick(ellt, Qt::LeftButton);
    reactivate();
    EXPECT_EQ(ellt->text(), QStringLiteral("4"));

    messages.clear();
    w("aptaj10")->setFocus();
    tab();
    EXPECT_EQ(texts(), QStringList{s("A 10. napi adatokat ki kell tölteni!")});
    EXPECT_EQ(focusName(), QStringLiteral("ellt10"));
}

} // namespace

namespace {

// A patient chosen by double-click fills page 1 and counts as loaded from the patient table: leaving
// the name blank is then left to the save.
TEST_F(FormTest, PatientChosenByDoubleClickFillsPageOne) {
    sheettest::insert(table("BETEG"), {{"TAJ", kPatient},
                                       {"AZTIP", QStringLiteral("1")},
                                       {"NEV", s("Kiss Ágnes")},
                                       {"NEME", QStringLiteral("N")},
                                       {"KOZIGKOD", QStringLiteral("1234567")},
                                       {"CIME1", s("Vác")},
                                       {"CIME2", s("Fő utca 2.")},
                                       {"SZULH", s("Szeged")},
                                       {"SZULI", QDate(1940, 5, 6)}});
    form = std::make_unique<Tlapuj>(ctx);
    open(lapadat::ujLap(ctx.mIdoszak, QStringLiteral("00001"), {}));
    w("m_taj")->setFocus();
    onModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("betegval"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("valaszt")), Qt::LeftButton);
    });
    QTest::mouseDClick(w("m_taj"), Qt::LeftButton);
    reactivate();
    EXPECT_EQ(texts(), QStringList());
    EXPECT_EQ(w("m_taj")->text(), kPatient);
    EXPECT_EQ(w("m_nev")->text(), s("Kiss Ágnes"));
    EXPECT_EQ(w<QComboBox>("bnem")->currentText(), s("Nő"));
    EXPECT_EQ(w("m_cim1")->text(), s("Vác"));
    EXPECT_EQ(w("m_szh")->text(), s("Szeged"));
    EXPECT_EQ(w("m_szido")->text(), QStringLiteral("1940.05.06"));
    EXPECT_EQ(focusName(), QStringLiteral("CB1"));

    w("m_nev")->setFocus();
    w("m_nev")->clear();
    tab();
    EXPECT_EQ(texts(), QStringList());
}

} // namespace
