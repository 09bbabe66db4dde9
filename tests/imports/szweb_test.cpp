/*
 * Tests the e-report window and its helpers. szweb::cim builds an https address from a host name
 * in an INI settings file, chosen by kind "T" or "E". Tszweb opens that address through the
 * installed external opener each time it is shown, and szweb::listaMegtekintes opens the newest
 * PDF of the list directory. SetUp writes both hosts into a temporary settings file. A scripted
 * opener and a scripted messenger record what was opened or reported, so no desktop is needed.
 */
#include "common/desktop.h"
#include "common/messages.h"
#include "data/context.h"
#include "exchange/szweb.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Members are initialised in declaration order. argc and argv must exist before app, and dir
// before settings, because the settings path is made from dir.
class Szweb : public ::testing::Test {
protected:
    void SetUp() override {
        // The QSettings object is destroyed at the end of SetUp, which writes the values to disk
        // before any test reads the file again.
        QSettings s(settings, QSettings::IniFormat);
        s.setValue(QStringLiteral("ejelentes/teszt"), QStringLiteral("teszt.alap.example"));
        s.setValue(QStringLiteral("ejelentes/eles"), QStringLiteral("www.alap.example"));
    }

    int argc = 1;
    char arg0[8] = "test";
    char* argv[1] = {arg0};
    // QApplication keeps a reference to argc, so argc is a member that outlives it rather than a
    // temporary.
    QApplication app{argc, argv};
    testsupport::TempDir dir;
    QString settings = dir.file(QStringLiteral("Velmora.ini"));
    ui::ScriptedOpener opener;
    // Declared after opener, so it is destroyed before the opener it refers to.
    ui::Installed<ui::ExternalOpener> installedOpener{opener};
    ui::ScriptedMessenger messages;
    ui::Installed<ui::Messenger> installedMessages{messages};
};

TEST_F(Szweb, AddressesComeFromTheSettings) {
    EXPECT_EQ(szweb::cim(settings, QStringLiteral("T")), QUrl(QStringLiteral("https://teszt.alap.example/ejelentes/")));
    EXPECT_EQ(szweb::cim(settings, QStringLiteral("E")), QUrl(QStringLiteral("https://www.alap.example/ejelentes/")));
    EXPECT_TRUE(szweb::cim(settings, QStringLiteral("X")).isEmpty());
    // Only a host name is taken: nothing else can steer where the page goes.
    QSettings(settings, QSettings::IniFormat)
        .setValue(QStringLiteral("ejelentes/eles"), QStringLiteral("evil.example/ejelentes?x=1"));
    // A value carrying a path and a query is refused as a whole: the result is an empty URL, not a
    // trimmed address.
    EXPECT_TRUE(szweb::cim(settings, QStringLiteral("E")).isEmpty());
    // A settings file that does not exist also gives an empty URL.
    EXPECT_TRUE(szweb::cim(dir.file(QStringLiteral("nincs.ini")), QStringLiteral("E")).isEmpty());
}

TEST_F(Szweb, OpensThePageOncePerShowing) {
    Tszweb window(settings);
    window.etipus = QStringLiteral("E");
    window.show();
    // Waits for the window to be exposed, so the opening done on showing has happened before the
    // activations are sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Three window activations must not open the page again; only the showing counts.
    for (int i = 0; i < 3; ++i) {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&window, &activate);
    }
    ASSERT_EQ(opener.opened().size(), 1u);
    EXPECT_EQ(opener.opened().front(), QUrl(QStringLiteral("https://www.alap.example/ejelentes/")));
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("WB1"))->text().contains(u"www.alap.example"));
    // Hiding and showing again is a new showing, so the count goes from 1 to 2.
    window.hide();
    window.show();
    EXPECT_EQ(opener.opened().size(), 2u);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The window opens maximised; the dispatch learns whether the page opened, so that it does not report an
// e-report made after the window's own warning.
TEST_F(Szweb, MaximisedAndTellsWhetherThePageOpened) {
    // One pass with the configured settings and one with a file that does not exist. messages is
    // cleared after each pass so that the counts belong to that pass alone.
    for (const bool configured : {true, false}) {
        Tszweb window(configured ? settings : dir.file(QStringLiteral("nincs.ini")));
        window.etipus = QStringLiteral("E");
        window.show();
        EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
        // megnyitva is true only when the page was opened. Without settings it is false and
        // exactly one warning is reported.
        EXPECT_EQ(window.megnyitva(), configured);
        EXPECT_EQ(messages.texts().size(), configured ? 0 : 1);
        window.hide();
        messages.clear();
    }
}

TEST_F(Szweb, AnotherKindOpensNothing) {
    Tszweb window(settings);
    // An unknown kind opens nothing and leaves the address label WB1 empty.
    window.etipus = QStringLiteral("X");
    window.show();
    EXPECT_TRUE(opener.opened().empty());
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("WB1"))->text().isEmpty());
}

TEST_F(Szweb, TheListIsTheNewestPdfInLista) {
    Context ctx;
    ctx.klista = dir.file(QStringLiteral("LISTA"));
    QDir().mkpath(ctx.klista);
    const QDateTime now = QDateTime::currentDateTime();
    // Ages in seconds: regi.pdf is an hour old, UJ.PDF one minute, and jegyzet.txt is the newest
    // but not a PDF. So the upper-case extension still counts, and the non-PDF file is skipped.
    for (const auto& [name, age] :
         {std::pair{"regi.pdf", 3600}, std::pair{"UJ.PDF", 60}, std::pair{"jegyzet.txt", 0}}) {
        QFile f(QDir(ctx.klista).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF");
        // The modification time is set explicitly, so the order does not depend on how fast the
        // files were written.
        f.setFileTime(now.addSecs(-age), QFileDevice::FileModificationTime);
    }
    szweb::listaMegtekintes(ctx);
    ASSERT_EQ(opener.opened().size(), 1u);
    EXPECT_EQ(opener.opened().front(), QUrl::fromLocalFile(QDir(ctx.klista).filePath(QStringLiteral("UJ.PDF"))));
}

} // namespace
