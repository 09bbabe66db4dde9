#pragma once

#include <QString>
#include <functional>

namespace dbf {
class Table;
}

class QPushButton;
class QWidget;

// A button with its object name, caption and hint (tooltip and status bar).
QPushButton* namedButton(QWidget* parent, const char* name, const QString& caption, const QString& hint);

// A dialog the user cannot maximise: a title bar with a close button, or with none at all (`closeButton`
// false, for the table choosers, which close by their own buttons and Esc).
void fixedDialog(QWidget* dialog, bool closeButton = true);

// The First/Prior/Next/Last navigator over a table; `moved` runs after each move.
QWidget* tableNavigator(QWidget* parent, dbf::Table& table, std::function<void()> moved);

// Places a window 50 pixels below and 10 pixels right of the main window's top-left corner.
void placeUnderMain(QWidget* window, const QWidget* mainWindow);
