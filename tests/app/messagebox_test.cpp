/*
 * Tests the widget-backed messenger and the text preparation it uses. Each box test first arms
 * widgettest::onModal, through answer or directly, with a callback that inspects the box when it
 * appears and closes it. It then calls the messenger, which returns once the box is gone. The
 * callback writes into a Seen record or local counters that the test checks afterwards. A separate
 * test checks that installWidgets swaps scripted seams for widget ones.
 */
#include "app/messagebox.h"
#include "backup/beall.h"
#include "support/printing.h"
#include "widgettest.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// What one box showed. The buttons are kept sorted so comparisons ignore their order on screen.
struct Seen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QStringList buttons;
};

// Records what the box showed and then presses the button with `press` as its text (Escape when empty).
void answer(Seen& seen, const QString& press) {
    // seen is captured by reference, so it must outlive the box. press is copied because answer
    // returns before the box appears.
    widgettest::onModal([&seen, press](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        seen.icon = box->icon();
        seen.title = box->windowTitle();
        seen.text = box->text();
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text();
        seen.buttons.sort();
        if (press.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // Clicks every button with that text. If none matches, the box stays open.
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == press)
                QTest::mouseClick(b, Qt::LeftButton);
        }
    });
}

TEST(WidgetMessenger, EachKindHasItsIconAndAnOkButton) {
    widgettest::application();
    const struct {
        ui::Kind kind;
        QMessageBox::Icon icon;
    } cases[] = {
        {ui::Kind::Error, QMessageBox::Critical},
        {ui::Kind::Warning, QMessageBox::Warning},
        {ui::Kind::Information, QMessageBox::Information},
        {ui::Kind::Plain, QMessageBox::NoIcon},
    };
    ui::WidgetMessenger messenger;
    for (const auto& c : cases) {
        Seen seen;
        // Preset to an invalid icon so that a box that never appeared cannot pass the Plain case,
        // which expects NoIcon.
        seen.icon = QMessageBox::Icon(-1);
        answer(seen, QStringLiteral("OK"));
        messenger.show(c.kind, QStringLiteral("A beteg szerepel az elszámolásban,\raz adatai nem törölhetők!!"));
        EXPECT_EQ(seen.icon, c.icon) << c.kind;
        EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")}) << c.kind;
        // The carriage return in the message is shown as a line break.
        EXPECT_EQ(seen.text, QStringLiteral("A beteg szerepel az elszámolásban,\naz adatai nem törölhetők!!"));
    }
}

// A long path wraps between directories: every line of the box's text that does not end at a space or a
// line break ends right after a separator.
TEST(WidgetMessenger, LongPathsWrapAtSeparators) {
    widgettest::application();
    const QString path = QStringLiteral("/home/gondozas/Dokumentumok/velmora/adatok/2024/mentesek/"
                                        "visszatoltes-baESeb/ki/kulonleges-alkonyvtar/masodik-szint/"
                                        "harmadik-szint/negyedik-szint/otodik-szint-hosszu-nevvel/");
    const QString text = QStringLiteral("Nincs a ") + path + QStringLiteral(" könyvtárban LAP.DBF !!");
    // displayText only inserts U+200B and U+2060 marks; taking them out must give back the
    // original text unchanged.
    EXPECT_EQ(ui::displayText(text).remove(QChar(0x200B)).remove(QChar(0x2060)), text);
    // A width that a hyphen inside a name would fit: the line still ends at the separator before it.
    {
        const QString hyphened = QStringLiteral("/home/gondozas/Dokumentumok/velmora/visszatoltes-baESeb/ki/");
        const QFont font = QApplication::font();
        // The width fits the text up to and including "visszatoltes-" plus 2 pixels, so a break
        // after the hyphen would fit. The first line must still end at the slash before it.
        const int width = QFontMetrics(font).horizontalAdvance(QStringLiteral("/home/gondozas/Dokumentumok/"
                                                                              "velmora/visszatoltes-")) +
                          2;
        QTextLayout layout(ui::displayText(hyphened), font);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(width);
        layout.endLayout();
        QString line = layout.text().mid(first.textStart(), first.textLength());
        line.remove(QChar(0x200B));
        EXPECT_EQ(line, QStringLiteral("/home/gondozas/Dokumentumok/velmora/"));
    }
    // A short text gets no marks at all; only its carriage return becomes a newline.
    EXPECT_EQ(ui::displayText(QStringLiteral("a/b rövid\rsor")), QStringLiteral("a/b rövid\nsor"));

    int lines = 0;
    QStringList badEnds;
    widgettest::onModal([&](QWidget* modal) {
        auto* label = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(label);
        // Lays the label's text out again at the label's content width to see where its lines
        // break.
        QTextLayout layout(label->text(), label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label->contentsRect().width());
            ++lines;
            const QString shown = label->text().mid(line.textStart(), line.textLength());
            QString end = shown;
            end.remove(QChar(0x200B));
            // A line counts as bad when it is not the last one and, with U+200B removed, it ends
            // at neither a slash nor a space.
            if (line.textStart() + line.textLength() < label->text().size() && !end.endsWith(u'/') &&
                !end.endsWith(u' '))
                badEnds << shown;
        }
        layout.endLayout();
        modal->close();
    });
    ui::WidgetMessenger().show(ui::Kind::Error, text);
    EXPECT_GT(lines, 1) << "the path is wider than the box";
    EXPECT_EQ(badEnds, QStringList());
}

TEST(WidgetMessenger, ConfirmAsksIgenNemAndOnlyIgenSaysYes) {
    widgettest::application();
    ui::WidgetMessenger messenger;
    const struct {
        const char* press;
        bool expected;
    } cases[] = {{"Igen", true}, {"Nem", false}, {"", false}};
    for (const auto& c : cases) {
        Seen seen;
        answer(seen, QString::fromUtf8(c.press));
        EXPECT_EQ(messenger.confirm(QStringLiteral("Biztosan törli a beteg adatait ?")), c.expected) << c.press;
        EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("Igen"), QStringLiteral("Nem")}));
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        EXPECT_EQ(seen.text, QStringLiteral("Biztosan törli a beteg adatait ?"));
    }
}

TEST(WidgetMessenger, RiskyQuestionCarriesTheWarningIcon) {
    widgettest::application();
    ui::WidgetMessenger messenger;
    Seen seen;
    answer(seen, QStringLiteral("Igen"));
    // Same two buttons as confirm, but with the warning icon; pressing Igen returns true.
    EXPECT_TRUE(messenger.confirmWarning(QStringLiteral("Lezárt időszak! Mégis ezzel akar foglalkozni?")));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("Igen"), QStringLiteral("Nem")}));
}

// The Installed guards put scripted seams in place first. The checks then prove that
// installWidgets replaced all three with widget-backed types.
TEST(WidgetMessenger, InstallWidgetsReplacesEverySeam) {
    widgettest::application();
    ui::ScriptedMessenger scripted;
    ui::Installed<ui::Messenger> restoreMessenger{scripted};
    ui::ScriptedDirectoryChooser chooser;
    ui::Installed<ui::DirectoryChooser> restoreChooser{chooser};
    ui::ScriptedOpener opener;
    ui::Installed<ui::ExternalOpener> restoreOpener{opener};

    ui::installWidgets();
    EXPECT_NE(dynamic_cast<ui::WidgetMessenger*>(&ui::messenger()), nullptr);
    EXPECT_NE(dynamic_cast<AlapkeresChooser*>(&ui::directoryChooser()), nullptr);
    EXPECT_NE(dynamic_cast<ui::DesktopOpener*>(&ui::externalOpener()), nullptr);
}

} // namespace
