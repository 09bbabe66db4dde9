#pragma once

#include <QChar>
#include <QString>

// The incremental search text of the lookup grids: what the clerk has typed so far, upper case. The
// rules follow the key events of the grid: key down (and, in some frames, key up) keeps, shortens or
// clears the text; a typed character extends it up to a length limit.
namespace masterdata::searchtext {

// How one frame treats the keys: the sheet list does not count a space as text.
struct Rules {
    bool spaceIsText = true;
};

// The virtual key code the rules speak of for a Qt key (letters and digits keep their codes, backspace 8,
// Shift 16, the arrows 37..40, function keys from 112); other printable keys map to 186, unknown keys to
// 255, the remaining special keys to 0.
int virtualKey(int qtKey);

// Shift, Ctrl, Alt (AltGr), Caps Lock and the Windows keys: keys that only change what the next key types.
bool isModifier(int virtualKey);

// Key down or key up: modifiers, codes from 48 and the space (where it counts) keep the text, a backspace
// drops its last character, any other key clears it.
QString keyDown(const QString& text, int virtualKey, Rules rules);

// Whether a typed character takes part in the search (printable or backspace); others clear the text.
bool isSearchCharacter(QChar c, Rules rules);

// A typed character: a printable one is appended in upper case while the text is shorter than `limit`;
// a backspace adds nothing; any other character clears the text.
QString keyPress(const QString& text, QChar c, int limit, Rules rules);

} // namespace masterdata::searchtext
