/*
 * Tests the start-up password dialog against a real sys table in a temporary directory. The
 * fixture opens a sql::Database on that directory with a fresh Context. restart repeats this to
 * act as a new program run on the same files. run shows a new TPasswordDlg, types into the focused
 * edit, ends it by key or button and returns its Outcome. Messages go to a ScriptedMessenger, so
 * each test can compare the exact messages shown.
 */
#include "app/passworddlg.h"
#include "common/messages.h"
#include "data/context.h"
#include "dbf/table.h"
#include "sql/database.h"
#include "support/printing.h"
#include "support/tempdir.h"
#include "widgettest.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Outcome = TPasswordDlg::Outcome;

// The four ways the tests end the dialog: Return in the edit, the OK button, the Cancel button, or
// Escape.
enum class Finish { Enter, ClickOk, ClickCancel, Escape };

// Expected messages are compared by both kind and text.
const ui::Message required{ui::Kind::Error, QStringLiteral("Kötelező kitölteni!")};
const ui::Message invalid{ui::Kind::Error, QStringLiteral("Érvénytelen jelszó!")};

class PasswordDlgTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    ui::ScriptedMessenger messages;
    ui::Installed<ui::Messenger> installed{messages};
    std::unique_ptr<sql::Database> db;
    Context ctx;

    void SetUp() override {
        widgettest::application();
        restart();
    }

    // A new run of the program on the same Data directory.
    void restart(const QString& directory = {}) {
        // The old database is released before the new one opens, so the new run reads what the
        // last run wrote.
        db.reset();
        db = std::make_unique<sql::Database>(directory.isEmpty() ? dir.path() : directory);
        // The Context is rebuilt so jels2 and changeMode set by a previous case do not carry over.
        ctx = Context{};
        ctx.db = db.get();
    }

    // Shows a fresh dialog, types `text` into the focused edit and ends it the way given.
    Outcome run(const QString& text, Finish finish) {
        TPasswordDlg dialog(ctx);
        dialog.show();
        // The dialog must be active for the typed keys to reach it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("Password"));
        // The password edit must hold the focus at start, since the text is typed into the focused
        // widget.
        EXPECT_EQ(QApplication::focusWidget(), edit);
        widgettest::typeText(QApplication::focusWidget(), text);
        switch (finish) {
        case Finish::Enter:
            QTest::keyClick(edit, Qt::Key_Return);
            break;
        case Finish::ClickOk:
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
            break;
        case Finish::ClickCancel:
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CancelBtn")), Qt::LeftButton);
            break;
        case Finish::Escape:
            QTest::keyClick(edit, Qt::Key_Escape);
            break;
        }
        // Every finish, including an empty OK, must close the dialog itself.
        EXPECT_FALSE(dialog.isVisible()) << "the dialog must close";
        return dialog.outcome();
    }

    // Returns the P_W field of the first record in the sys table.
    QString storedText() {
        dbf::Table& sys = db->table(QStringLiteral("sys"));
        sys.first();
        return sys.text(u"P_W");
    }
};

TEST_F(PasswordDlgTest, ControlsCarryTheirCaptionsHintsAndNames) {
    TPasswordDlg dialog(ctx);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Bejelentkezési ablak"));
    EXPECT_EQ(dialog.toolTip(), QStringLiteral("A jelszó megadása kötelező"));
    // The title bar must offer no close or minimise button.
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Kérem a jelszót"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("OKBtn"));
    auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("CancelBtn"));
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(ok->toolTip(), QStringLiteral("Elmentés"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(cancel->text(), QStringLiteral("Mégsem"));
    EXPECT_EQ(cancel->toolTip(), QStringLiteral("Mentés nélkül kilépés"));

    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("Password"));
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    widgettest::typeText(edit, QStringLiteral("Titok"));
    // Five typed characters show as five asterisks.
    EXPECT_EQ(edit->displayText(), QStringLiteral("*****"));
}

TEST_F(PasswordDlgTest, FirstStartStoresTheTextAndLaterStartsAcceptOnlyIt) {
    // No sys.dbf yet, so this run is a first start that stores the password.
    ASSERT_FALSE(QFile::exists(dir.file("sys.dbf")));
    EXPECT_EQ(run(QStringLiteral("Titok"), Finish::Enter), Outcome::Continue);
    EXPECT_TRUE(messages.messages().empty());
    ASSERT_TRUE(QFile::exists(dir.file("sys.dbf")));
    EXPECT_FALSE(storedText().isEmpty());
    // The stored value is neither empty nor contains the typed password in any letter case.
    EXPECT_FALSE(storedText().contains(QStringLiteral("Titok"), Qt::CaseInsensitive));

    restart();
    // The check is case-sensitive: "titok" is refused after "Titok" was stored, with the invalid
    // message, and the login ends.
    EXPECT_EQ(run(QStringLiteral("titok"), Finish::ClickOk), Outcome::Quit);
    EXPECT_EQ(messages.messages(), std::vector<ui::Message>{invalid});

    restart();
    messages.clear();
    EXPECT_EQ(run(QStringLiteral("Titok"), Finish::Enter), Outcome::Continue);
    EXPECT_TRUE(messages.messages().empty());
}

// Leaving without a password ends the program at start-up, never when changing it; the password stays.
TEST_F(PasswordDlgTest, LeavingWithoutPasswordQuitsOnlyAtLogin) {
    // A password is stored first, so the runs below are logins or changes, not a first start.
    ASSERT_EQ(run(QStringLiteral("Titok"), Finish::Enter), Outcome::Continue);
    const struct {
        const char* typed;
        Finish finish;
        std::vector<ui::Message> messages;
    } cases[] = {
        {"", Finish::ClickOk, {required}},
        {"", Finish::Enter, {required}},
        {"Másik", Finish::ClickCancel, {}},
        {"Másik", Finish::Escape, {}},
    };
    // The same four endings are run at login (false) and while changing (true). At login they give
    // Quit, while changing they give Continue, with the same messages both times: OK or Enter on
    // empty text warns that the field is required, and Cancel or Escape shows nothing.
    for (bool changing : {false, true}) {
        for (const auto& c : cases) {
            restart();
            ctx.jels2 = changing;
            ctx.changeMode = changing;
            messages.clear();
            EXPECT_EQ(run(QString::fromUtf8(c.typed), c.finish), changing ? Outcome::Continue : Outcome::Quit)
                << c.typed << " changing=" << changing;
            EXPECT_EQ(messages.messages(), c.messages) << c.typed << " changing=" << changing;
        }
    }
    restart();
    // None of the runs above altered the stored password.
    EXPECT_EQ(run(QStringLiteral("Titok"), Finish::Enter), Outcome::Continue);
}

TEST_F(PasswordDlgTest, ChangeReplacesThePasswordWithoutAskingTheOldOne) {
    ASSERT_EQ(run(QStringLiteral("Régi"), Finish::Enter), Outcome::Continue);
    QString title, label;
    // Answers the modal dialog that change opens, typing the new password.
    widgettest::onModal([&](QWidget* modal) {
        title = modal->windowTitle();
        label = modal->findChild<QLabel*>(QStringLiteral("Label1"))->text();
        widgettest::typeText(modal->findChild<QLineEdit*>(QStringLiteral("Password")), QStringLiteral("Új jelszó"));
        QTest::keyClick(modal->findChild<QLineEdit*>(QStringLiteral("Password")), Qt::Key_Return);
    });
    TPasswordDlg::change(ctx);
    EXPECT_EQ(title, QStringLiteral("Jelszó módosítása"));
    EXPECT_EQ(label, QStringLiteral("Kérem a jelszó módosítását"));
    // After change, both flags are left set in the context.
    EXPECT_TRUE(ctx.changeMode);
    EXPECT_TRUE(ctx.jels2);
    EXPECT_TRUE(messages.messages().empty());

    restart();
    // After the change, the old password is refused at login.
    EXPECT_EQ(run(QStringLiteral("Régi"), Finish::Enter), Outcome::Quit);
    restart();
    EXPECT_EQ(run(QStringLiteral("Új jelszó"), Finish::Enter), Outcome::Continue);
}

TEST_F(PasswordDlgTest, TableThatCannotBeMadeIsReportedAndTheLoginEnds) {
    // Points the database at a directory that does not exist, so the sys table cannot be made; two
    // error messages follow in that order.
    restart(dir.file("nincs/ilyen"));
    EXPECT_EQ(run(QStringLiteral("Titok"), Finish::Enter), Outcome::Quit);
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("Hiba a lefutásban"), QStringLiteral("Hiba a készítésben!!!")}));
}

} // namespace
