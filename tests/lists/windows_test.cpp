/*
 * Tests the dialogs that ask for a period or a TAJ number and the listak openers that print lists.
 * Modal windows are driven by widgettest callbacks, which run while the dialog or preview is
 * shown, after the test has registered them. Messages land in the fixture's scripted messenger,
 * texts sent to the status panel land in status, and previews counts the print previews that were
 * shown.
 */
#include "app/widgettest.h"
#include "fixture.h"
#include "reportwindows/listak.h"
#include "reportwindows/tajbekeres.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using liststest::s;

class ListWindows : public liststest::ListTest {
protected:
    void SetUp() override {
        widgettest::application();
        ListTest::SetUp();
    }

    // Closes the print preview that the next opener shows, noting that it was one.
    void expectPreview() {
        widgettest::onModalWhenShown(
            [this](QWidget* modal) { previews += qobject_cast<QPrintPreviewDialog*>(modal) != nullptr; });
    }

    QStringList status;
    int previews = 0;
    // The opener gets a callback that records every text in order, including the empty text an
    // opener sends when it is done.
    listak::Status statusPanel() {
        return [this](const QString& text) { status << text; };
    }
};

// ID1 starts disabled and is enabled only after RG1_2 is chosen. OK with nothing chosen and each
// bad period shows a message and leaves the dialog open. Only "202401" closes it, with the
// Valasztott choice and from set to "2024.01".
TEST_F(ListWindows, PeriodDialogRefusesAMissingOrBadChoiceAndStaysOpen) {
    Ttajido dialog;
    QStringList shown;
    bool idEnabledAtStart = true, idEnabledForChosen = false;
    widgettest::onModal([&](QWidget*) {
        auto* id1 = dialog.findChild<QLineEdit*>(QStringLiteral("ID1"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("B1"));
        idEnabledAtStart = id1->isEnabled();
        QTest::mouseClick(ok, Qt::LeftButton);
        dialog.findChild<QRadioButton*>(QStringLiteral("RG1_2"))->click();
        idEnabledForChosen = id1->isEnabled();
        for (const char* typed : {"2019", "201913", "2024x1"}) {
            id1->setText(QString::fromLatin1(typed));
            QTest::mouseClick(ok, Qt::LeftButton);
            EXPECT_TRUE(dialog.isVisible()) << typed;
        }
        id1->setText(QStringLiteral("202401"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    // kerdez shows the dialog modally, so the onModal callback runs inside this call and the
    // answer is read after it has closed.
    const auto answer = dialog.kerdez();
    EXPECT_FALSE(idEnabledAtStart);
    EXPECT_TRUE(idEnabledForChosen);
    // The messages follow the clicks in order: no period, then the messages kezdet gives for
    // "2019", "201913" and "2024x1".
    EXPECT_EQ(messages.texts(),
              (QStringList{"Nincs megadva idoszak!", s("Ez még kevés lesz ..."),
                           s("Csak 12 hónap van egy évben sajna ..."), s("Számokkal kéne megoldani ...")}));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->valasztas, tajlista::Valasztas::Valasztott);
    EXPECT_EQ(answer->from, QStringLiteral("2024.01"));
}

// A TAJ that fails the check digit is refused with "CDV hiba!" and the dialog stays open, while a
// valid one closes it and is returned. The second showing starts with an empty field, and an empty
// Return returns an empty string and shows its own message.
TEST_F(ListWindows, TajDialogChecksTheDigitAndClosesOnOk) {
    Ttajsz dialog(*db);
    widgettest::onModal([&](QWidget*) {
        auto* e1 = dialog.findChild<QLineEdit*>(QStringLiteral("E1"));
        e1->setText(QStringLiteral("123456789"));
        QTest::keyClick(e1, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        e1->setText(QStringLiteral("111111110"));
        QTest::keyClick(e1, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.kerdez(), QStringLiteral("111111110"));
    EXPECT_EQ(messages.texts(), QStringList{"CDV hiba!"});

    messages.clear();
    widgettest::onModal([&](QWidget*) {
        auto* e1 = dialog.findChild<QLineEdit*>(QStringLiteral("E1"));
        EXPECT_TRUE(e1->text().isEmpty()); // every showing starts empty
        QTest::keyClick(e1, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.kerdez(), QString());
    EXPECT_EQ(messages.texts(), QStringList{s("Nincs TAJ-szám megadva!")});
}

// With no data each opener shows one message naming what is missing, sends nothing to the status
// panel and shows no preview. tajlista also returns false for both the Aktualis and the Beteg
// choice.
TEST_F(ListWindows, OpenersSayWhenThereIsNothingToPrint) {
    listak::elszamolas(ctx, nullptr);
    listak::dolgozok(ctx, nullptr);
    listak::ellenorzes(ctx, nullptr, statusPanel());
    tajlista::Szuro f;
    f.valasztas = tajlista::Valasztas::Aktualis;
    f.intkod = liststest::kProvider;
    f.id = ctx.mIdoszak;
    EXPECT_FALSE(listak::tajlista(ctx, nullptr, f));
    f.valasztas = tajlista::Valasztas::Beteg;
    f.taj = QStringLiteral("111111110");
    EXPECT_FALSE(listak::tajlista(ctx, nullptr, f));
    EXPECT_EQ(
        messages.texts(),
        (QStringList{s("Nincs a szolgáltatónak beolvasott elszámolása!"), s("Nincs a szolgáltatónak dolgozói kerete!"),
                     s("Nincs hiba az adatrögzítésben!"), s("Nincs a 9876 szolgáltatónak betege!"),
                     s("Nincs a 111111110 TAJ-számú betegnek elszámolási lapja!")}));
    EXPECT_TRUE(status.isEmpty());
    EXPECT_EQ(previews, 0);

    // A table that cannot be read is a failed run, not an empty list.
    db->close(QStringLiteral("zaras"));
    QFile::remove(QDir(dataDir).filePath(QStringLiteral("Zaras.dbf")));
    messages.clear();
    listak::elszamolas(ctx, nullptr);
    EXPECT_EQ(messages.texts(), QStringList{s("Hiba a lefutásban!")});
}

TEST_F(ListWindows, OpenersPreviewWhatTheyFound) {
    // A sheet without an order record is a data entry error, so ellenorzes previews the error
    // list.
    sheet(ctx.mIdoszak, QStringLiteral("00001"), {}, QStringLiteral("111111110"), {}, false);
    expectPreview();
    listak::ellenorzes(ctx, nullptr, statusPanel());
    EXPECT_EQ(messages.texts(), QStringList{s("Hibás adatrögzítés, hibalista nyomtatása!")});
    EXPECT_EQ(status, QStringList{s("Ellenőrző hibalista nyomtatása")});

    // With a patient and an order record the sheet becomes listable. The dialog answers RG1_1 and
    // the preview that follows is counted, which brings the total to two.
    add("BETEG", {{"TAJ", QStringLiteral("111111110")}, {"NEV", s("Kiss Ágnes")}});
    add("ELREND", {{"IDOSZAK", ctx.mIdoszak}, {"SORSZ", QStringLiteral("00001")}});
    status.clear();
    widgettest::onModal([&](QWidget* modal) {
        modal->findChild<QRadioButton*>(QStringLiteral("RG1_1"))->click();
        expectPreview();
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("B1")), Qt::LeftButton);
    });
    listak::tajOsszesitve(ctx, nullptr, statusPanel());
    // The status panel gets the progress text and then an empty text when printing ends.
    EXPECT_EQ(status, (QStringList{s("Teljes TAJ-számos lista nyomtatása folyik, kis türelmet kérek..."), QString()}));
    EXPECT_EQ(previews, 2);
}

// A master list with a row is previewed. When the disease group dialog is closed without a choice,
// nothing is previewed, the status panel says why, and no message is shown.
TEST_F(ListWindows, MasterListsSayWhatTheyPrint) {
    add("APOL", {{"APTAJ", QStringLiteral("123456788")}, {"ANEV", s("Nagy Ilona")}});
    expectPreview();
    listak::torzslista(ctx, nullptr, listak::Torzs::Szakapolok, statusPanel());
    EXPECT_EQ(previews, 1);

    widgettest::onModalWhenShown([](QWidget* modal) { modal->close(); }); // no disease group chosen
    listak::torzslista(ctx, nullptr, listak::Torzs::BetegsegCsoport, statusPanel());
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(status, (QStringList{s("Szakápolói lista nyomtatása"), s("Nincs megadva betegségcsoport")}));
    EXPECT_TRUE(messages.texts().isEmpty());
}

} // namespace
