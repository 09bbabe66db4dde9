// The dispatch started from a sheets window: the texts reach the main window's status panel, a progress
// bar stands beside it while the work runs, and the sheets window closes at the end.

#include "fixture.h"

#include "app/widgettest.h"
#include "common/desktop.h"
#include "exchange/kuldes.h"
#include "exchange/szweb.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace dispatchtest;

TEST_F(DispatchTest, FromTheSheetsWindow) {
    widgettest::application();
    QMainWindow main;
    auto* panel = new QLabel(main.statusBar());
    panel->setObjectName(QStringLiteral("Panel0"));
    main.statusBar()->addPermanentWidget(panel);
    main.show();
    QDialog lapok(&main);
    lapok.show();
    add({"2024.03", "00001"});

    bool barSeen = false;
    struct Watch final : ui::Messenger {
        QMainWindow* main;
        bool* seen;
        ui::Messenger* inner;
        void show(ui::Kind kind, const QString& text) override {
            auto* bar = main->statusBar()->findChild<QProgressBar*>(QStringLiteral("kuldHaladas"));
            *seen = *seen || (bar && bar->isVisible());
            inner->show(kind, text);
        }
        bool confirm(const QString& text) override { return inner->confirm(text); }
    } watch;
    watch.main = &main;
    watch.seen = &barSeen;
    watch.inner = &messages;
    ui::Installed<ui::Messenger> watching(watch);

    // "Yes" to the e-report: its window opens the page outside the program and is closed by the user.
    ctx.gdir = dir.file(QStringLiteral("home"));
    QDir().mkpath(ctx.gdir);
    QSettings(szweb::settingsFile(ctx), QSettings::IniFormat)
        .setValue(QStringLiteral("ejelentes/eles"), QStringLiteral("www.alap.example"));
    ui::ScriptedOpener opener;
    ui::Installed<ui::ExternalOpener> openerInstalled(opener);
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget(); w && w->objectName() == QStringLiteral("szweb"))
            w->close();
    });
    closer.start(20);

    messages.answer({true, true});
    EXPECT_TRUE(kuldes::kuldClick(ctx, &lapok));
    EXPECT_TRUE(barSeen);
    EXPECT_EQ(panel->text(), s("Adatküldés befejeződött!"));
    EXPECT_FALSE(lapok.isVisible());
    EXPECT_EQ(main.statusBar()->findChild<QProgressBar*>(QStringLiteral("kuldHaladas")), nullptr);
}

} // namespace
