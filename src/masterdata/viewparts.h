#pragma once

#include <QString>

class QPushButton;
class QWidget;

// A button with its object name, caption and hint (tooltip and status bar).
QPushButton* namedButton(QWidget* parent, const char* name, const QString& caption, const QString& hint);

// A dialog the user cannot maximise: a title bar with a close button, or with none at all (`closeButton`
// false, for the table choosers, which close by their own buttons and Esc).
void fixedDialog(QWidget* dialog, bool closeButton = true);
