#pragma once

class QApplication;
class QDialog;
class QAbstractButton;
class QIcon;
class QWidget;

// What every window of the program follows: help on F1, the window left open active again after a dialog
// closes, fixed-size dialogs, one button look, and red bold captions that leave tooltips alone.
namespace conventions {

// The application's own title (task bar, plain message boxes); never appended to window titles.
inline constexpr const char* kApplicationTitle = "Vozerur uvazivarar uzerirozuvirovavido programja";

// Opens the help page shipped beside the executable; an error box when it cannot be opened.
void openHelp();

// For the rest of the run: F1 in any window opens the help page, when a dialog or message box closes,
// the window it was shown over (or the modal dialog still open) becomes active again, and every window
// carries the program's icon.
void install(QApplication& app);

// The program's own icon (the package's desktop icon), drawn at the usual icon sizes.
QIcon programIcon();

// A dialog whose layout fixes its size: it follows the layout, cannot be resized and has no maximise
// button. Call after the layout is set.
void fixedSize(QDialog* dialog);

// Red bold text by palette and font: a style sheet would also paint the widget's tooltip.
void redBold(QWidget* widget);

// The one look of push buttons in dialogs and message boxes: no icon, a common minimum width.
void buttonLook(QAbstractButton* button);

} // namespace conventions
