/*
 * Turns grid key events into the search text. virtualKey maps a Qt key to the virtual key codes
 * the rules use, keyDown applies the key-down rule to the current text, keyPress applies the
 * typed-character rule, and the caller keeps the result. A letter keeps the text at key down and
 * is appended at key press, while a backspace shortens the text at key down and adds nothing at
 * key press, so each key changes the text once.
 */
#include "searchtext.h"

#include <Qt>

namespace masterdata::searchtext {

namespace {
constexpr int kBackspace = 8;
constexpr int kSpace = 32;
} // namespace

int virtualKey(int qtKey) {
    // Qt gives digits and letters their character codes, 48 and up, so they pass through
    // unchanged.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return kBackspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: // Windows reports it as Ctrl+Alt
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return kSpace;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
        return 91;
    case Qt::Key_Super_R:
        return 92;
    case Qt::Key_Menu:
        return 93;
    case Qt::Key_NumLock:
        return 144;
    case Qt::Key_ScrollLock:
        return 145;
    case Qt::Key_unknown:
        return 255;
    default:
        break;
    }
    // Punctuation and accented letters sit on keys with codes from 186 up.
    return qtKey > kSpace && qtKey < 0x01000000 ? 186 : 0;
}

bool isModifier(int vk) {
    return vk == 16 || vk == 17 || vk == 18 || vk == 20 || vk == 91 || vk == 92;
}

QString keyDown(const QString& text, int vk, Rules rules) {
    // Shift for a capital, AltGr for a sign: pressing or releasing them is part of typing the letter.
    if (isModifier(vk))
        return text;
    // Example: with "KOV", Left (37) is below 48 and clears the text, while B (66) keeps it for
    // keyPress to extend.
    if (vk >= 48 || (vk == kSpace && rules.spaceIsText))
        return text;
    if (vk == kBackspace)
        return text.left(text.size() - 1);
    return QString();
}

bool isSearchCharacter(QChar c, Rules rules) {
    const int code = c.unicode();
    // With spaceIsText the space (32) counts; otherwise only codes above 32 do.
    return code == kBackspace || code > (rules.spaceIsText ? 31 : kSpace);
}

QString keyPress(const QString& text, QChar c, int limit, Rules rules) {
    if (!isSearchCharacter(c, rules))
        return QString();
    // At the limit the character is ignored and the text kept; a backspace also keeps the text,
    // because keyDown has already shortened it.
    if (c.unicode() != kBackspace && text.size() < limit)
        return text + c.toUpper();
    return text;
}

} // namespace masterdata::searchtext
