/*
 * Checks how the grids' incremental search text reacts to keys. keyDown sees the virtual key first
 * and keeps, shortens or clears the text. keyPress then appends the typed character in upper case,
 * up to a limit. Two Rules values differ only in how a space is treated.
 */
#include "masterdata/searchtext.h"

#include <gtest/gtest.h>

using namespace masterdata::searchtext;

namespace {

// kList lets a space join the text, while kSheet makes a space clear it.
const Rules kList{true};
const Rules kSheet{false};

// Every case starts from the text "AB".
struct DownCase {
    const char* what;
    int qtKey;
    Rules rules;
    const char* expected; // from "AB"
};

// Modifier, character and function keys leave the text alone, because their characters arrive
// later through keyPress. Navigation and editing keys clear it, and Backspace drops the last
// character, which does nothing on empty text.
TEST(SearchText, KeyDownKeepsShortensOrClears) {
    const DownCase cases[] = {
        {"letter keeps", Qt::Key_K, kList, "AB"},
        {"digit keeps", Qt::Key_7, kList, "AB"},
        {"accented letter keeps", Qt::Key_Odiaeresis, kList, "AB"},
        {"unknown key with text keeps", Qt::Key_unknown, kList, "AB"},
        {"function key keeps", Qt::Key_F5, kList, "AB"},
        {"space keeps in a list", Qt::Key_Space, kList, "AB"},
        {"space clears in the sheet list", Qt::Key_Space, kSheet, ""},
        {"backspace drops one", Qt::Key_Backspace, kList, "A"},
        {"shift keeps", Qt::Key_Shift, kList, "AB"},
        {"control keeps", Qt::Key_Control, kSheet, "AB"},
        {"alt keeps", Qt::Key_Alt, kList, "AB"},
        {"altgr keeps", Qt::Key_AltGr, kList, "AB"},
        {"caps lock keeps", Qt::Key_CapsLock, kList, "AB"},
        {"windows key keeps", Qt::Key_Super_L, kSheet, "AB"},
        {"arrow clears", Qt::Key_Down, kList, ""},
        {"enter clears", Qt::Key_Return, kList, ""},
        {"escape clears", Qt::Key_Escape, kList, ""},
        {"delete clears", Qt::Key_Delete, kList, ""},
    };
    // virtualKey turns the Qt key into the form that keyDown takes.
    for (const DownCase& c : cases)
        EXPECT_EQ(keyDown(QStringLiteral("AB"), virtualKey(c.qtKey), c.rules), QString::fromUtf8(c.expected)) << c.what;
    EXPECT_EQ(keyDown(QString(), virtualKey(Qt::Key_Backspace), kList), QString());
}

struct PressCase {
    const char* what;
    const char* text;
    char16_t c;
    int limit;
    Rules rules;
    const char* expected;
};

// limit is the longest text kept, so at nine characters with a limit of 9 nothing is added, and a
// limit of 0 collects nothing. Backspace adds nothing here because the shortening is done in
// keyDown. In the sheet list a space clears the whole text, so "00" becomes "".
TEST(SearchText, KeyPressAppendsUpperCaseWithinTheLimit) {
    const PressCase cases[] = {
        {"lower case is raised", "K", u'o', 25, kList, "KO"},
        {"accented letter is raised", "K", u'ő', 25, kList, "KŐ"},
        {"at the limit nothing is added", "123456789", u'0', 9, kList, "123456789"},
        {"limit zero collects nothing", "", u'f', 0, kList, ""},
        {"backspace adds nothing", "KO", u'\b', 25, kList, "KO"},
        {"space counts in a list", "KIS", u' ', 25, kList, "KIS "},
        {"space does not count in the sheet list", "00", u' ', 5, kSheet, ""},
        {"enter clears", "KO", u'\r', 25, kList, ""},
        {"escape clears", "KO", u'\x1b', 25, kList, ""},
    };
    for (const PressCase& c : cases)
        EXPECT_EQ(keyPress(QString::fromUtf8(c.text), QChar(c.c), c.limit, c.rules), QString::fromUtf8(c.expected))
            << c.what;
}

} // namespace
