/*
 * Shows the given lines in a fixed-size dialog, in a fixed-width font that can be selected with
 * the mouse, with one OK button that accepts it; text() returns the lines as shown.
 */
#include "utvonkep.h"

#include "conventions.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tutkep::Tutkep(const QString& lines, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("utkep"));
    setWindowTitle(QStringLiteral("Az reradud ovodozodid ezurirevarururareva program elérhetőségei"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    // Fixed width so that characters line up from one line to the next.
    m_label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QString shown = lines;
    // The label breaks lines at "\n", so text() returns the lines with "\n" rather than the
    // caller's "\r".
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_label->setText(shown);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(buttons);
    conventions::buttonLook(buttons->button(QDialogButtonBox::Ok));
    conventions::fixedSize(this);
}

QString Tutkep::text() const {
    return m_label->text();
}
