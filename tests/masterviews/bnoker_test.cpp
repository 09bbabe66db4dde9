/*
 * Tests the bnocsoport group helpers and the TBcsop choice dialog. bnocsoport::groups supplies the
 * 21 group texts, and bnocsoport::range turns one of those texts into a lower and upper
 * five-character code. The fixture installs a ScriptedMessenger, so the dialog's messages are
 * recorded rather than shown. widgettest::onModal runs its callback once the dialog opens, while
 * dialog.choose() is blocked in the modal loop, and the results are checked after choose()
 * returns.
 */
#include "app/widgettest.h"
#include "common/messages.h"
#include "masterdata/bnocsoport.h"
#include "masterdata/bnoker.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(Bnocsoport, RangesOfTheGroups) {
    // Each case pairs a group text with its expected bounds. The start and end codes in the
    // brackets get 00 and 99 appended, so C00-D48 gives C0000 and D4899. The trailing space in the
    // Z item is part of the text, and an empty item yields two empty bounds.
    const struct {
        const char* item;
        const char* from;
        const char* to;
    } cases[] = {
        {"Daganatok (C00-D48)", "C0000", "D4899"},
        {"Az egészségi állapotot befolyásoló tényezők (Z00-Z99) ", "Z0000", "Z9999"},
        {"A vér és a vérképző szervek betegségei (D58-D89)", "D5800", "D8999"},
        {"A morbiditás és mortalitás külső okai (V01-Y98)", "V0100", "Y9899"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const auto r = bnocsoport::range(QString::fromUtf8(c.item));
        EXPECT_EQ(r.bncs1, QString::fromLatin1(c.from)) << c.item;
        EXPECT_EQ(r.bncs2, QString::fromLatin1(c.to)) << c.item;
    }
    // Index 9 is pinned because the dialog test below selects that row and expects the Z0000 and
    // Z9999 bounds for it.
    const QStringList& all = bnocsoport::groups();
    ASSERT_EQ(all.size(), 21);
    EXPECT_EQ(all.at(9), QStringLiteral("Az egészségi állapotot befolyásoló tényezők (Z00-Z99) "));
    for (const QString& item : all) // every item yields a range of two codes
        EXPECT_EQ(bnocsoport::range(item).bncs1.size(), 5) << item.toStdString();
}

class BcsopTest : public ::testing::Test {
protected:
    QApplication& app = widgettest::application();
    ui::ScriptedMessenger messages;
    // The messenger stays installed for the fixture's lifetime, so anything the dialog reports
    // lands in messages.
    ui::Installed<ui::Messenger> installed{messages};
    TBcsop dialog;

    // Widgets are found by object name inside the dialog handed to the modal callback, so renaming
    // one in the dialog makes these return null.
    static QComboBox* list(QWidget* w) { return w->findChild<QComboBox*>(QStringLiteral("CB1")); }
    static QPushButton* button(QWidget* w, const char* name) {
        return w->findChild<QPushButton*>(QString::fromLatin1(name));
    }
};

TEST_F(BcsopTest, OkWithoutChoiceStaysOpenThenEnterChooses) {
    bool stayedOpen = false;
    // OK with no row chosen must leave the dialog visible and give focus back to the list. Return
    // on row 9 then accepts it. The row's tooltip is the group's full text.
    widgettest::onModal([&](QWidget* w) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QTest::mouseClick(button(w, "OKBtn"), Qt::LeftButton);
        stayedOpen = w->isVisible();
        EXPECT_EQ(QApplication::focusWidget(), list(w));
        list(w)->setCurrentIndex(9);
        EXPECT_EQ(list(w)->toolTip(), bnocsoport::groups().at(9));
        QTest::keyClick(list(w), Qt::Key_Return);
    });
    ASSERT_TRUE(dialog.choose());
    EXPECT_TRUE(stayedOpen);
    // Exactly one information message is expected, raised by the refused OK.
    EXPECT_EQ(
        messages.messages(),
        std::vector<ui::Message>({{ui::Kind::Information, QStringLiteral("A BNO főcsoportot ki kell választani!")}}));
    EXPECT_EQ(dialog.bncs1(), QStringLiteral("Z0000"));
    EXPECT_EQ(dialog.bncs2(), QStringLiteral("Z9999"));
    EXPECT_EQ(dialog.cimszov(), bnocsoport::groups().at(9));

    // The next opening starts without a choice; Mégsem gives none.
    widgettest::onModal([&](QWidget* w) {
        EXPECT_EQ(list(w)->currentIndex(), -1);
        list(w)->setCurrentIndex(13);
        QTest::mouseClick(button(w, "CancelBtn"), Qt::LeftButton);
    });
    EXPECT_FALSE(dialog.choose());
    // After a cancelled choose(), bnfigy() reports false, even though row 13 was selected before
    // Mégsem.
    EXPECT_FALSE(dialog.bnfigy());
}

} // namespace
