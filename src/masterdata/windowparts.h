#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

class QEvent;
class QObject;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace dbf {
class Table;
}

// Pieces the master-data windows share.
namespace masterdata::parts {

// A button with its object name, caption and hint (tooltip and status bar).
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint);

// A dialog the user cannot maximise: a title bar with a close button, or with none at all (`closeButton`
// false, for the table choosers, which close by their own buttons and Esc).
void fixedDialog(QWidget* dialog, bool closeButton = true);

// The First/Prior/Next/Last navigator over a table; `moved` runs after each move.
QWidget* navigator(QWidget* parent, dbf::Table& table, std::function<void()> moved);

// A list with its buttons beside it: `buttons` from the top, `leave` at the bottom.
QHBoxLayout* listWithButtons(QWidget* list, std::initializer_list<QPushButton*> buttons, QPushButton* leave);

// A window of a list row `top` over an entry part `entry` that shows only while a row is typed keeps one
// width: the list is widened to what the entry part needs, so that nothing moves when it opens.
void widthOfEntry(QHBoxLayout* top, QWidget* list, QWidget* entry);

// Gives `edit` its input mask (Qt's notation). A click among the mask's blanks puts the cursor on the first
// blank, as entering the field by Tab does: the click lands after the blanks' narrow text, at the end of a
// mask that is already full length, where every key typed would be lost.
void setMask(QLineEdit* edit, const QString& mask);

// Enables or disables every one of `widgets`.
void setEnabled(std::initializer_list<QWidget*> widgets, bool on);

// Whether a focus-out hands the focus to another control of `window` than `cancel`: an exit of the field,
// not a switch to another window, a popup or the button that leaves without saving.
bool leavesForField(const QEvent* focusOut, const QWidget* window, const QWidget* cancel);

// Puts a window 50 pixels below and 10 right of its parent window's top-left corner.
void placeBelowMain(QWidget* window);

// Puts a window 10 pixels right of the main window's left edge with its title bar just below the main
// window's menu and period line (the line of the label "ID"), so that both stay in view; the same place at
// every opening, before the window manager has framed the window and after.
void placeBelowPeriodLine(QWidget* window);

// Owns a closed window and frees it once the event loop has run on (a zero timer): the window that opened
// it is refreshed and painted first, and the clerk does not wait for a large form's controls to be freed.
struct FreeLater {
    void operator()(QObject* window) const;
};
template <class Window>
using Later = std::unique_ptr<Window, FreeLater>;

// Deletes row `recno`, packs the table and goes to its first row; false when the engine failed.
bool removeAndPack(dbf::Table& table, uint32_t recno);

} // namespace masterdata::parts
