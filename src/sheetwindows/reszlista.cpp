/*
 * The shared body of the first-partial-invoice lists. It builds a fixed dialog with a sheet grid
 * over LAP, a default choose button and "Kilépés". The choose button and a double click on a grid
 * row both call the subclass's valasztClick, and "Kilépés" rejects the dialog. Each time the
 * dialog is shown, it moves relative to the sheets window and the grid takes the keyboard.
 */
#include "sheetwindows/reszlista.h"

#include "data/context.h"
#include "masterdata/gridframe.h"
#include "masterdata/windowparts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

ReszLista::ReszLista(Context& ctx, QWidget* lapok, const char* objectName, const QString& caption, const QString& hint,
                     const QString& button)
    : QDialog(lapok), m_ctx(ctx) {
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(caption);
    // With an empty hint, neither a tooltip nor a status tip is set.
    if (!hint.isEmpty()) {
        setToolTip(hint);
        setStatusTip(hint);
    }
    masterdata::parts::fixedDialog(this);

    // The frame reads the context's database, and the dialog owns it as its child.
    m_frame = new masterdata::GridFrame(masterdata::FrameKind::Lap, *ctx.db, &ctx, this);
    m_frame->setObjectName(QStringLiteral("Lapkep1"));
    // The sheets window's column titles: the field labels of RESZ, the patient name and IDOSZAK.
    m_frame->setColumnTitle(1, QStringLiteral("_"));
    m_frame->setColumnTitle(3, QStringLiteral("Beteg neve"));
    m_frame->setColumnTitle(4, QStringLiteral("Időszak"));
    auto* valaszt =
        masterdata::parts::button(this, "valaszt", button, QStringLiteral("Az elszámolási lap kiválasztása"));
    valaszt->setDefault(true); // Enter in the grid
    auto* kilep = masterdata::parts::button(this, "kilep", QStringLiteral("Kilépés"), QStringLiteral("Visszalépés"));
    // The lambdas call the virtual valasztClick when the signal fires, so each subclass's override
    // runs.
    connect(valaszt, &QPushButton::clicked, this, [this] { valasztClick(); });
    connect(kilep, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_frame, &masterdata::GridFrame::rowDoubleClicked, this, [this] { valasztClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(valaszt);
    buttons->addWidget(kilep);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_frame, 1);
    layout->addLayout(buttons);
    resize(900, 420);
}

void ReszLista::showEvent(QShowEvent* event) {
    if (QWidget* lapok = parentWidget())
        move(lapok->window()->frameGeometry().topLeft() + QPoint(10, 60));
    QDialog::showEvent(event);
    // Focus goes to the grid after the base showEvent, so arrows and Enter work at once.
    m_frame->grid()->setFocus();
}
