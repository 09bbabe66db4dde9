/*
 * Builds the About dialog: a painted product picture on the left, a column with the bold program
 * name and the version beside it, and an OK button below that accepts the dialog. The picture is
 * drawn in code by productPicture. The constructor sets up the widgets and layouts first and, last
 * of all, applies the shared button look and fixes the dialog's size from the finished layout.
 */
#include "aboutbox.h"

#include "conventions.h"
#include "data/contract.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The product picture: a red cross on a house outline, drawn so no artwork file is needed.
QPixmap productPicture() {
    // On a transparent 96×96 pixmap the roof is an open polyline and the walls a filled rectangle.
    // The cross is two overlapping red rectangles, a 12×30 upright and a 30×12 bar. Both are
    // centred on x 48 (42+6, 33+15) and y 67 (52+15, 61+6), so they meet in the middle of the
    // house.
    QPixmap pm(96, 96);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2F, 0x5D, 0x88), 4));
    p.setBrush(QColor(0xE8, 0xF1, 0xF8));
    const QPointF roof[] = {{8, 44}, {48, 8}, {88, 44}};
    p.drawPolyline(roof, 3);
    p.drawRect(18, 44, 60, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC8, 0x1E, 0x1E));
    p.drawRect(42, 52, 12, 30);
    p.drawRect(33, 61, 30, 12);
    return pm;
}

} // namespace

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Névjegy"));
    setToolTip(QStringLiteral("Verzió megmutatása"));
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    picture->setPixmap(productPicture());
    auto* name = new QLabel(QString::fromLatin1(contract::kProgramName), this);
    name->setObjectName(QStringLiteral("ProductName"));
    name->setWordWrap(true);
    QFont bold = name->font();
    bold.setBold(true);
    // The name is set at 1.2 times the dialog's point size, so 9 pt becomes 10.8 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    name->setFont(bold);
    auto* version = new QLabel(QString::fromLatin1(contract::kVersion), this);
    version->setObjectName(QStringLiteral("Version"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKButton"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(version);
    text->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setMinimumWidth(420);
    conventions::buttonLook(buttons->button(QDialogButtonBox::Ok));
    // fixedSize reads the layout's size hint and the minimum size, so it must run after the layout
    // and the 420-pixel minimum width are set.
    conventions::fixedSize(this);
}
