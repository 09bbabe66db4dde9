#pragma once

#include "common/desktop.h"
#include "common/messages.h"

#include <QMessageBox>

// The widget implementations of the seams through which logic reaches the user: message boxes, the
// directory chooser and opening files or pages with the user's default program.
namespace ui {

// Application-modal QMessageBox over the active window. Buttons are "OK", or "Igen"/"Nem" for a
// question, whatever translation is loaded. Errors get the critical icon, plain messages none.
class WidgetMessenger final : public Messenger {
public:
    void show(Kind kind, const QString& text) override;
    bool confirm(const QString& text) override;        // question icon; Escape and the close button answer Nem
    bool confirmWarning(const QString& text) override; // the same with the warning icon

private:
    bool ask(const QString& text, QMessageBox::Icon icon);
};

// The text as a box shows it: the program's "\r" line breaks as "\n", and the separators of a long path
// made places where the line may wrap (a zero width space after each), so that it wraps between
// directories rather than inside a name.
QString displayText(QString text);

// QDesktopServices: the user's default program for the file or page.
class DesktopOpener final : public ExternalOpener {
public:
    bool open(const QUrl& target) override;
};

// Installs the three implementations above for the rest of the run. Call once, after the QApplication
// exists and before the first window is created.
void installWidgets();

} // namespace ui
