/*
 * Checks conventions that every window of the program is expected to follow: dialogs keep their
 * caption and a fixed size, focus returns to the main window after a dialog closes, F1 opens the
 * help page, windows carry the program icon, and red captions are styled without a style sheet.
 * The fixture installs the conventions on the shared application, opens a database over a
 * temporary directory for the context, and shows a main window whose edit holds the focus. Each
 * test then works against that window.
 */
#include "app/aboutbox.h"
#include "app/conventions.h"
#include "app/messagebox.h"
#include "app/passworddlg.h"
#include "app/utvonkep.h"
#include "app/zarasbe.h"
#include "common/desktop.h"
#include "common/messages.h"
#include "data/context.h"
#include "sql/database.h"
#include "support/tempdir.h"
#include "widgettest.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A main window with an edit that holds the focus, as the clerk leaves it before opening a dialog.
class ConventionsTest : public ::testing::Test {
protected:
    testsupport::TempDir home;
    std::unique_ptr<sql::Database> db;
    Context ctx;
    std::unique_ptr<QMainWindow> main;
    QLineEdit* edit = nullptr;

    // Conventions are installed before the main window is made; the icon test reads that window's
    // icon, and the window never sets one itself.
    void SetUp() override {
        conventions::install(widgettest::application());
        db = std::make_unique<sql::Database>(home.path());
        ctx.db = db.get();
        main = std::make_unique<QMainWindow>();
        edit = new QLineEdit(main.get());
        main->setCentralWidget(edit);
        main->show();
        // The window must really be active so the edit can take focus; the ASSERT stops the test
        // when activation never arrives.
        QApplication::setActiveWindow(main.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        edit->setFocus();
    }
    void TearDown() override {
        main.reset();
        db.reset();
    }

    // The dialogs with a fixed layout, each made over the main window.
    std::vector<std::pair<QString, std::function<std::unique_ptr<QDialog>()>>> dialogs() {
        // Each pair holds the expected window title and a factory that makes a fresh dialog over
        // the main window; the password and period dialogs take the context, which holds the
        // fixture's database.
        return {
            {QStringLiteral("Névjegy"), [this] { return std::make_unique<AboutBox>(main.get()); }},
            {QStringLiteral("Az reradud ovodozodid ezurirevarururareva program elérhetőségei"),
             [this] { return std::make_unique<Tutkep>(QStringLiteral("a\rb"), main.get()); }},
            {QStringLiteral("Bejelentkezési ablak"),
             [this] { return std::make_unique<TPasswordDlg>(ctx, main.get()); }},
            {QStringLiteral("Elszámolási időszak"), [this] { return std::make_unique<TZarasbe>(ctx, main.get()); }},
        };
    }
};

TEST_F(ConventionsTest, DialogsKeepTheirCaptionAndAFixedSize) {
    for (auto& [caption, make] : dialogs()) {
        auto dialog = make();
        // The dialog is shown before its sizes are compared; a fixed size means the minimum equals
        // the maximum, and no maximize button is offered.
        dialog->show();
        EXPECT_EQ(dialog->windowTitle(), caption);
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << caption.toStdString();
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint) << caption.toStdString();
        dialog->close();
    }
}

TEST_F(ConventionsTest, MainWindowTakesTheNextKeyAfterADialogWithAMessageCloses) {
    ui::WidgetMessenger messenger;
    ui::Installed<ui::Messenger> installed(messenger);
    for (auto& [caption, make] : dialogs()) {
        auto dialog = make();
        // The dialog shows a message box over itself, then closes.
        QTimer::singleShot(0, dialog.get(), [&dialog] {
            widgettest::onModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
            ui::information(QStringLiteral("Kész"));
            dialog->done(QDialog::Accepted);
        });
        dialog->exec();
        // The short wait lets the pending activation events run before the active window is
        // checked.
        QTest::qWait(20);
        EXPECT_TRUE(QTest::qWaitForWindowActive(main.get(), 1000)) << caption.toStdString();
        edit->clear();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << caption.toStdString();
        // The key goes to whichever widget has focus, so the edit reads "x" only if focus came
        // back to it.
        QTest::keyClick(focus, Qt::Key_X);
        EXPECT_EQ(edit->text(), QStringLiteral("x")) << caption.toStdString();
    }
}

TEST_F(ConventionsTest, F1OpensTheHelpPageFromAnyWindow) {
    ui::ScriptedOpener opener;
    ui::Installed<ui::ExternalOpener> installed(opener);
    QTest::keyClick(edit, Qt::Key_F1);
    AboutBox about(main.get());
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    QTest::keyClick(&about, Qt::Key_F1);
    QTest::qWait(20);
    // F1 is pressed once in the main window and once in the about box, so exactly two openings are
    // recorded; the second must be the help page.
    ASSERT_EQ(opener.opened().size(), 2u);
    EXPECT_TRUE(opener.opened()[1].toLocalFile().endsWith(QStringLiteral("help/otthon.html")));
}

// Every window carries the program's own icon, drawn from the package's SVG at the sizes asked for.
TEST_F(ConventionsTest, WindowsCarryTheProgramIcon) {
    const QIcon icon = main->windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 48, 256}) {
        const QImage image = icon.pixmap(size, size).toImage();
        EXPECT_EQ(image.size(), QSize(size, size));
        // The red cross of the drawing is there.
        const QColor middle = image.pixelColor(size / 2, size / 2);
        EXPECT_GT(middle.red(), 150) << size;
        EXPECT_LT(middle.green(), 100) << size;
    }
}

TEST_F(ConventionsTest, RedCaptionsLeaveTooltipsInTheSystemStyle) {
    QLabel label(QStringLiteral("Elszámolási időszak:"));
    label.setToolTip(QStringLiteral("Elszámolási időszak megmutatása"));
    conventions::redBold(&label);
    // redBold sets red through the palette and makes the font bold, leaving the style sheet empty.
    EXPECT_TRUE(label.styleSheet().isEmpty());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(label.font().bold());
}

} // namespace
