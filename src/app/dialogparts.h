#pragma once

#include <QString>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

// Pieces many dialogs share.

// A button with its object name, caption and hint (tooltip and status bar).
QPushButton* hintedButton(QWidget* parent, const char* name, const QString& caption, const QString& hint);

// The OK (default button) and Mégsem buttons, right-aligned in a row; Mégsem rejects the dialog.
struct OkCancel {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QHBoxLayout* row = nullptr;
};
OkCancel okCancelButtons(QDialog* dialog, const QString& okHint,
                         const QString& cancelHint = QStringLiteral("Mentés nélkül kilépés"));
