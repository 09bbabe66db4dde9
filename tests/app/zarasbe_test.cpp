/*
 * Drives the period-setting dialog through its keyboard, mouse and close paths. It runs against a
 * ZARAS table with one open and one closed period, and checks the messages shown, whether the
 * dialog stays open, its outcome and the period written into the context. Each test opens a fresh
 * dialog through open, which first stores in ctx.idobe whether the dialog came from the menu. The
 * scripted messenger collects every message and supplies the answers to confirmations.
 * expectUnchanged checks that the context still holds the closed period chosen in SetUp.
 */
#include "app/zarasbe.h"
#include "common/clock.h"
#include "common/messages.h"
#include "data/catalogue.h"
#include "data/context.h"
#include "data/period.h"
#include "dbf/table.h"
#include "sql/database.h"
#include "support/printing.h"
#include "support/tempdir.h"
#include "widgettest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Outcome = TZarasbe::Outcome;

// The five ways a test can end the dialog: Enter in the field, either of the two buttons, Escape,
// or closing the window.
enum class Finish { Enter, ClickOk, ClickCancel, Escape, CloseButton };

// The confirmation expected when a closed period is chosen; its kind and its text must both match
// exactly.
const ui::Message closedQuestion{ui::Kind::Confirmation,
                                 QStringLiteral("Lezárt időszak! Mégis ezzel akar foglalkozni?")};

// ZARAS with an open record for 2024.05 and a closed one for 2024.04; today is 2024.06.15 and the
// current period, chosen earlier, is the closed 2024.01.
class ZarasbeTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    ui::ScriptedMessenger messages;
    // Installs the scripted messenger for as long as the fixture lives, so the dialog's messages
    // and the answers to its questions go through it.
    ui::Installed<ui::Messenger> installed{messages};
    // Fixes which day counts as today, so the check against periods ahead of today gives the same
    // result on every run.
    appclock::FixedToday today{QDate(2024, 6, 15)};
    sql::Database db{dir.path()};
    Context ctx;
    std::unique_ptr<TZarasbe> dialog;

    void SetUp() override {
        widgettest::application();
        const auto& def = catalogue::get(QStringLiteral("ZARAS"));
        dbf::Table& zaras = db.create(def.fileName, def.fields);
        // A record with no close date stands for an open period and one with a date for a closed
        // period; the third field is not checked by these tests.
        zaras.insertRecord({QStringLiteral("2024.05"), QVariant(), 3});
        zaras.insertRecord({QStringLiteral("2024.04"), QDate(2024, 5, 5), 4});
        ctx.db = &db;
        // The trailing true marks the starting period as closed, which expectUnchanged checks
        // through ctx.zarnez.
        period::setCurrent(ctx, QStringLiteral("2024.01"), true);
    }

    QLineEdit* me1() { return dialog->findChild<QLineEdit*>(QStringLiteral("ME1")); }

    // Sets idobe before construction because the outcome on leaving depends on it: Quit at
    // start-up, Continue from the menu. The assertions make sure typed keys will reach ME1.
    void open(bool fromMenu) {
        ctx.idobe = fromMenu;
        dialog = std::make_unique<TZarasbe>(ctx);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        ASSERT_EQ(QApplication::focusWidget(), me1());
    }

    // Types into the focused widget rather than into ME1 directly, so the tests also rely on focus
    // being where the dialog put it.
    void type(const QString& text) { widgettest::typeText(QApplication::focusWidget(), text); }

    void finish(Finish how) {
        switch (how) {
        case Finish::Enter:
            QTest::keyClick(me1(), Qt::Key_Return);
            break;
        case Finish::ClickOk:
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
            break;
        case Finish::ClickCancel:
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CancelBtn")), Qt::LeftButton);
            break;
        case Finish::Escape:
            QTest::keyClick(me1(), Qt::Key_Escape);
            break;
        case Finish::CloseButton:
            dialog->close();
            break;
        }
    }

    void expectUnchanged() {
        EXPECT_EQ(ctx.mIdoszak, QStringLiteral("2024.01"));
        EXPECT_TRUE(ctx.zarnez);
        EXPECT_EQ(ctx.IDOSZAK2, QStringLiteral("2024.01.31"));
    }
};

TEST_F(ZarasbeTest, ControlsCarryTheirCaptionsHintsAndMask) {
    open(false);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Elszámolási időszak"));
    EXPECT_EQ(dialog->findChild<QLabel*>()->text(), QStringLiteral("Elszámolási időszak beállítása"));
    // The mask admits digits only in the six digit places and shows empty places as underscores,
    // as the display text of the empty field confirms.
    EXPECT_EQ(me1()->inputMask(), QStringLiteral("9999.99;_"));
    EXPECT_EQ(me1()->displayText(), QStringLiteral("____.__"));
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("OKBtn"));
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("CancelBtn"));
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(ok->toolTip(), QStringLiteral("Továbblépés"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Mégsem"));
    EXPECT_EQ(cancel->toolTip(), QStringLiteral("Mentés nélkül kilépés"));

    // Only digits fit the digit places; the "." is fixed.
    type(QStringLiteral("2a0x24.0-5"));
    EXPECT_EQ(me1()->text(), QStringLiteral("2024.05"));
}

TEST_F(ZarasbeTest, RefusedEntryKeepsTheDialogWithTheTextSelectedForRetyping) {
    // Each case pairs a refused entry with the error messages it raises, in order; the last case
    // shows that one entry can raise two errors in turn.
    const struct {
        const char* typed;
        std::vector<const char*> messages;
    } cases[] = {
        {"199905", {"Nem adhat meg 1999.06 előtti időszakot!"}},
        {"2024.07", {"Nem adhat meg előre időszakot!"}},
        {"202313", {"Érvénytelen időszak!!"}},
        {"20245", {"Érvénytelen időszak!!", "Nem adhat meg előre időszakot!"}}, // "2024.5" sorts after "2024.06"
    };
    for (const auto& c : cases) {
        // Cleared for each case, because the messenger keeps every message across the loop.
        messages.clear();
        open(false);
        type(QString::fromLatin1(c.typed));
        finish(Finish::Enter);
        std::vector<ui::Message> expected;
        for (const char* m : c.messages)
            expected.push_back({ui::Kind::Error, QString::fromUtf8(m)});
        EXPECT_EQ(messages.messages(), expected) << c.typed;
        EXPECT_TRUE(dialog->isVisible()) << c.typed;
        EXPECT_EQ(QApplication::focusWidget(), me1()) << c.typed;
        // The whole entry is selected, so the next typing replaces it; the second half of the loop
        // relies on this.
        EXPECT_EQ(me1()->selectedText(), me1()->displayText()) << c.typed;
        expectUnchanged();

        // Typing replaces the selected entry.
        type(QStringLiteral("202405"));
        finish(Finish::ClickOk);
        EXPECT_FALSE(dialog->isVisible()) << c.typed;
        EXPECT_EQ(dialog->outcome(), Outcome::Continue);
        EXPECT_EQ(ctx.mIdoszak, QStringLiteral("2024.05"));
        // Puts back the closed starting period so the next case starts from the same context.
        period::setCurrent(ctx, QStringLiteral("2024.01"), true);
    }
}

TEST_F(ZarasbeTest, OpenPeriodIsTakenWithoutWarning) {
    // The first period has a record with no close date and the second has no record at all; both
    // are taken without a question and clear zarnez.
    for (const char* typed : {"2024.05", "2024.06"}) {
        open(false);
        type(QString::fromLatin1(typed));
        finish(Finish::Enter);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->outcome(), Outcome::Continue);
        EXPECT_EQ(ctx.mIdoszak, QString::fromLatin1(typed));
        EXPECT_FALSE(ctx.zarnez);
        // IDOSZAK1 is the first day of the chosen period, made by appending the day to the typed
        // text.
        EXPECT_EQ(ctx.IDOSZAK1, QString::fromLatin1(typed) + QStringLiteral(".01"));
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ZarasbeTest, ClosedPeriodAsksFirst) {
    const struct {
        // igen is the answer given to the confirmation; taken says whether the period must end up
        // set.
        bool igen;
        bool fromMenu;
        Outcome outcome;
        bool taken;
    } cases[] = {
        {true, false, Outcome::Continue, true},
        {true, true, Outcome::Continue, true},
        {false, false, Outcome::Quit, false},
        {false, true, Outcome::Continue, false},
    };
    for (const auto& c : cases) {
        // Restored at the top of each case, because a taken period from the previous case would
        // change the starting state.
        period::setCurrent(ctx, QStringLiteral("2024.01"), true);
        messages.clear();
        messages.answer(c.igen);
        open(c.fromMenu);
        type(QStringLiteral("2024.04"));
        finish(Finish::Enter);
        EXPECT_EQ(messages.messages(), std::vector<ui::Message>{closedQuestion});
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->outcome(), c.outcome) << c.igen << c.fromMenu;
        if (c.taken) {
            EXPECT_EQ(ctx.mIdoszak, QStringLiteral("2024.04"));
            EXPECT_TRUE(ctx.zarnez);
            // IDOSZL2 holds the last day of the taken period, written day first.
            EXPECT_EQ(ctx.IDOSZL2, QStringLiteral("30.04.2024"));
        } else {
            expectUnchanged();
        }
    }
}

TEST_F(ZarasbeTest, LeavingWithoutOkQuitsOnlyAtStartup) {
    // Cancel, Escape and closing the window all leave without taking the typed period, even though
    // that period is valid and open.
    for (Finish how : {Finish::ClickCancel, Finish::Escape, Finish::CloseButton}) {
        for (bool fromMenu : {false, true}) {
            open(fromMenu);
            type(QStringLiteral("2024.05"));
            finish(how);
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->outcome(), fromMenu ? Outcome::Continue : Outcome::Quit) << int(how) << fromMenu;
            expectUnchanged();
        }
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ZarasbeTest, StartupAndMenuEntriesSetIdobe) {
    ctx.idobe = true;
    // Queued before atStartup because atStartup shows the dialog modally and returns only once it
    // closes; the zero-delay timer fires inside that modal loop.
    widgettest::onModal([](QWidget* modal) {
        widgettest::typeText(modal->findChild<QLineEdit*>(QStringLiteral("ME1")), QStringLiteral("202405"));
        QTest::keyClick(modal->findChild<QLineEdit*>(QStringLiteral("ME1")), Qt::Key_Return);
    });
    EXPECT_EQ(TZarasbe::atStartup(ctx), Outcome::Continue);
    // atStartup clears idobe even though the test set it beforehand, and fromMenu below sets it
    // whatever the dialog's result.
    EXPECT_FALSE(ctx.idobe);
    EXPECT_EQ(ctx.mIdoszak, QStringLiteral("2024.05"));

    // Closing without OK from the menu keeps the period taken just before.
    widgettest::onModal([](QWidget* modal) { modal->close(); });
    TZarasbe::fromMenu(ctx);
    EXPECT_TRUE(ctx.idobe);
    EXPECT_EQ(ctx.mIdoszak, QStringLiteral("2024.05"));
}

} // namespace
