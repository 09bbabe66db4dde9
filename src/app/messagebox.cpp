#include "messagebox.h"

#include "backup/beall.h"
#include "conventions.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

QWidget* ownerWindow() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

QString displayText(QString text) {
    // Texts of the program break lines with a lone "\r", which a message box would not show as a break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A long path has no space to wrap at, and the box would cut it inside a name (after a hyphen, or
    // anywhere): an invisible break opportunity after each separator of a long word, and a word joiner
    // after each hyphen, let it wrap between directories instead.
    constexpr qsizetype kLong = 40;
    const QChar breakHere(0x200B); // zero width space
    const QChar joinHere(0x2060);  // word joiner
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype wordStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text[i].isSpace())
            continue;
        const QStringView word = QStringView(text).mid(wordStart, i - wordStart);
        if (word.size() > kLong) {
            for (qsizetype j = 0; j < word.size(); ++j) {
                out += word[j];
                if ((word[j] == u'/' || word[j] == u'\\') && j + 1 < word.size())
                    out += breakHere;
                else if (word[j] == u'-' && j + 1 < word.size())
                    out += joinHere;
            }
        } else {
            out += word;
        }
        if (i < text.size())
            out += text[i];
        wordStart = i + 1;
    }
    return out;
}

namespace {

QString title(Kind kind) {
    switch (kind) {
    case Kind::Error:
        return QStringLiteral("Hiba");
    case Kind::Warning:
        return QStringLiteral("Figyelmeztetés");
    case Kind::Information:
        return QStringLiteral("Információ");
    case Kind::Confirmation:
        return QStringLiteral("Megerősítés");
    case Kind::Plain:
        break;
    }
    return QString::fromUtf8(conventions::kApplicationTitle);
}

QMessageBox::Icon icon(Kind kind) {
    switch (kind) {
    case Kind::Error:
        return QMessageBox::Critical;
    case Kind::Warning:
        return QMessageBox::Warning;
    case Kind::Information:
        return QMessageBox::Information;
    case Kind::Confirmation:
        return QMessageBox::Question;
    case Kind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

// Plain text, so that a "<" in a message is never taken for markup.
void prepare(QMessageBox& box, Kind kind, const QString& text) {
    box.setIcon(icon(kind));
    box.setWindowTitle(title(kind));
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(text));
    box.setWindowModality(Qt::ApplicationModal);
    // Wide enough for its caption, which a window manager would otherwise cut.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 140;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount()); // the layout owns it
    }
}

} // namespace

void WidgetMessenger::show(Kind kind, const QString& text) {
    QMessageBox box(ownerWindow());
    prepare(box, kind, text);
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    conventions::buttonLook(box.button(QMessageBox::Ok));
    box.exec();
}

bool WidgetMessenger::confirm(const QString& text) {
    return ask(text, QMessageBox::Question);
}

bool WidgetMessenger::confirmWarning(const QString& text) {
    return ask(text, QMessageBox::Warning);
}

bool WidgetMessenger::ask(const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(ownerWindow());
    prepare(box, Kind::Confirmation, text);
    box.setIcon(icon);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Igen"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Nem"));
    conventions::buttonLook(box.button(QMessageBox::Yes));
    conventions::buttonLook(box.button(QMessageBox::No));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool DesktopOpener::open(const QUrl& target) {
    return QDesktopServices::openUrl(target);
}

void installWidgets() {
    // Process-wide for the rest of the run, like the seams themselves.
    static WidgetMessenger messenger;
    static AlapkeresChooser chooser; // the location chooser TAlapkeres
    static DesktopOpener opener;
    install(&messenger);
    install(&chooser);
    install(&opener);
}

} // namespace ui
