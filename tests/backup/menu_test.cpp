#include "fixture.h"

#include "app/widgettest.h"
#include "backup/menu.h"

#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

// The menu entry points on a real main window: the restore-source dialog is the real one, the status
// texts reach panel 0, a progress bar beside the panels follows the work and is gone afterwards.
TEST(BackupMenu, RestoreFromMentThroughTheWindows) {
    widgettest::application();
    backuptest::Home h;
    QMainWindow window;
    window.show();
    std::vector<QString> statuses;
    int barsSeen = 0;
    const backup::StatusWriter writer = [&](const QString& text) {
        statuses.push_back(text);
        barsSeen += window.statusBar()->findChild<QProgressBar*>(QStringLiteral("haladas")) != nullptr;
    };
    h.messages.answer(false);
    backup::mentes(h.ctx, &window, writer);
    EXPECT_TRUE(statuses.empty());
    const auto saved = backuptest::tableBytes(h.data());
    h.changeData();

    h.messages.clear();
    h.messages.answer(true);
    widgettest::onModal([](QWidget* dialog) {
        for (QRadioButton* r : dialog->findChildren<QRadioButton*>()) {
            if (r->text() == QStringLiteral("MENT könyvtár"))
                r->click();
        }
        dialog->findChild<QPushButton*>(QStringLiteral("B1"))->click();
    });
    backup::visszatoltes(h.ctx, &window, writer);
    EXPECT_EQ(statuses, (std::vector<QString>{QStringLiteral("A visszatöltés folyamatban van!!"),
                                              QStringLiteral("Az indexelés befejeződött!!")}));
    EXPECT_EQ(barsSeen, 1); // made by the copies, still there at the end of the index rebuild
    EXPECT_EQ(window.statusBar()->findChild<QProgressBar*>(QStringLiteral("haladas")), nullptr);
    EXPECT_EQ(backuptest::tableBytes(h.data()), saved);
}

} // namespace
