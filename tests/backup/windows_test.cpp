/*
 * Drives the backup dialogs with simulated clicks and emitted signals: the restore-source dialog
 * Tviszv, the directory chooser TAlapkeres and its placement, plus archiver's name check. The
 * fixture installs a scripted messenger and a scripted directory chooser for each test, so message
 * boxes and chooser calls are recorded instead of shown. Each test then compares those records
 * with the expected ones.
 */
#include "backup/archiver.h"
#include "backup/beall.h"
#include "backup/viszval.h"

#include "app/widgettest.h"
#include "common/desktop.h"
#include "common/messages.h"
#include "support/tempdir.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using ui::Kind;
using ui::Message;

// Each Installed member is declared after the scripted object it refers to, so that object exists
// when it is installed and outlives the Installed member, which is destroyed first.
class BackupWindows : public testing::Test {
protected:
    // Widgets need the application object, so it is made before each test.
    void SetUp() override { widgettest::application(); }
    ui::ScriptedMessenger messages;
    ui::Installed<ui::Messenger> m{messages};
    ui::ScriptedDirectoryChooser chooser;
    ui::Installed<ui::DirectoryChooser> c{chooser};
};

// The source dialog's OK with each choice: nothing (the error, no source), MENT, or a chosen directory
// (taken also when the chooser was left with Mégsem).
TEST_F(BackupWindows, RestoreSourceDialog) {
    struct Case {
        const char* radio; // nullptr: none chosen
        backup::RestoreSource expected;
        std::vector<Message> messages;
    };
    // An empty RestoreSource is what result() must hold when OK is pressed with no radio button
    // checked.
    const std::vector<Case> cases = {
        {nullptr, {}, {{Kind::Error, QStringLiteral("Nincs kiválasztva a visszatöltés helye!")}}},
        {"MENT könyvtár", {QStringLiteral("/adat/MENT/"), true}, {}},
        {"Választott útvonal", {QStringLiteral("/media/pendrive/"), false}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.radio ? k.radio : "none");
        messages.clear();
        // The scripted answer gives the path without a trailing slash; the expected source for a
        // chosen directory has one added.
        chooser.answer({false, QStringLiteral("/media/pendrive")});
        Tviszv dialog(QStringLiteral("/adat/MENT"));
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Visszatöltés"));
        // The dialog is expected at the fixed position 25, 50.
        EXPECT_EQ(dialog.pos(), QPoint(25, 50));
        // No radio button may start checked, so every case begins from the same state.
        for (QRadioButton* r : dialog.findChildren<QRadioButton*>()) {
            EXPECT_FALSE(r->isChecked());
            if (k.radio && r->text() == QString::fromUtf8(k.radio))
                QTest::mouseClick(r, Qt::LeftButton);
        }
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("B1")), Qt::LeftButton);
        // OK closes the dialog in every case, including the one that shows the error.
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result().vhonnan, k.expected.vhonnan);
        EXPECT_EQ(dialog.result().vv, k.expected.vv);
        EXPECT_EQ(messages.messages(), k.messages);
    }
    // Only the Választott útvonal case asks the chooser, so exactly one request, in Restore mode,
    // is recorded across the three cases.
    EXPECT_EQ(chooser.requests(), (std::vector<ui::ChooserRequest>{{QStringLiteral("Visszatöltés helyének kiválsztása"),
                                                                    ui::ChooserMode::Restore}}));
}

// The chooser walks into a directory and reports it; Mégsem clears fment but the directory is still
// there to read; a drive that is not ready keeps the list where it was.
TEST_F(BackupWindows, LocationChooser) {
    testsupport::TempDir dir;
    QDir().mkpath(dir.file(QStringLiteral("pendrive")));
    TAlapkeres dialog;
    // Starting inside the temporary directory puts pendrive in the list.
    dialog.setDirectory(dir.path());
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("DirLB"));
    auto* drives = dialog.findChild<QComboBox*>(QStringLiteral("DriveCB"));
    ASSERT_TRUE(list && drives);
    ASSERT_GE(drives->count(), 1); // one root entry on a system without drive letters
    EXPECT_EQ(drives->currentIndex(), 0);

    const auto items = list->findItems(QStringLiteral("pendrive"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    // The double-click signal is emitted directly rather than through a mouse event, and it must
    // move the dialog into pendrive.
    emit list->itemDoubleClicked(items.first());
    EXPECT_EQ(dialog.directory(), dir.file(QStringLiteral("pendrive")));

    // A drive entry whose path does not exist: activating it must warn, put the combo back to
    // index 0 and leave the directory unchanged.
    drives->addItem(QStringLiteral("X:"), QStringLiteral("/nincs-ilyen-meghajto/"));
    drives->setCurrentIndex(drives->count() - 1);
    emit drives->activated(drives->count() - 1);
    EXPECT_EQ(messages.messages(),
              (std::vector<Message>{{Kind::Warning, QStringLiteral("Hiba: A meghajtó nem kész")}}));
    EXPECT_EQ(drives->currentIndex(), 0);
    EXPECT_EQ(dialog.directory(), dir.file(QStringLiteral("pendrive")));

    // Each exec gets a modal answered with the named button: Igen must leave fment true and Nem
    // false, while the directory stays pendrive either way.
    for (const char* button : {"Igen", "Nem"}) {
        SCOPED_TRACE(button);
        widgettest::onModal([&](QWidget* modal) {
            QTest::mouseClick(modal->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        });
        dialog.exec();
        EXPECT_EQ(dialog.fment(), QByteArray(button) == "Igen");
        EXPECT_EQ(dialog.directory(), dir.file(QStringLiteral("pendrive")));
    }
}

// Placement by the mode letter: below the source dialog from its middle for the restore.
TEST_F(BackupWindows, LocationChooserPlacement) {
    Tviszv source(QStringLiteral("/adat/MENT"));
    source.show();
    // With S the chooser sits at 25, 50; with V its top-left is at the horizontal middle of the
    // source dialog's frame, one pixel below the frame's bottom row.
    for (const char beolv : {'S', 'V'}) {
        TAlapkeres dialog;
        dialog.beolv = beolv;
        dialog.show();
        const QRect g = source.frameGeometry();
        EXPECT_EQ(dialog.pos(), beolv == 'S' ? QPoint(25, 50) : QPoint(g.left() + g.width() / 2, g.bottom() + 1));
        dialog.close();
    }
}

// plainName accepts bare file names, spaces and capitals included, and refuses empty text, ..,
// either slash, a drive prefix and absolute paths.
TEST(Archiver, PlainNames) {
    for (const char* name : {"Lap.dbf", "ZARAS.DBF", "a b.dbf"})
        EXPECT_TRUE(archiver::plainName(QString::fromLatin1(name))) << name;
    for (const char* name : {"", "..", "sub/Lap.dbf", "../Lap.dbf", "\\Lap.dbf", "C:Lap.dbf", "/etc/passwd"})
        EXPECT_FALSE(archiver::plainName(QString::fromLatin1(name))) << name;
}

} // namespace
