/*
 * Shows the BNO code table in a Bno-kind GridFrame with a single Kilépés button that rejects the
 * dialog. BNOX1Click builds the window on the stack and runs it modally, so the window is
 * destroyed when exec returns. When shown, the window places itself against the main window and
 * gives the grid the focus.
 */
#include "bnonezes.h"

#include "data/context.h"
#include "gridframe.h"
#include "viewparts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

Tbnonez::Tbnonez(Context& ctx, QWidget* mainWindow) : QDialog(mainWindow), m_main(mainWindow) {
    setObjectName(QStringLiteral("bnonez"));
    setWindowTitle(QStringLiteral("BNO törzs megnézése"));
    setStatusTip(QStringLiteral("Diagnózisok megtekintése"));
    fixedDialog(this);

    m_frame = new masterdata::GridFrame(masterdata::FrameKind::Bno, *ctx.db, &ctx, this);
    m_frame->setObjectName(QStringLiteral("BNOkep1"));
    // This overrides the width the frame worked out from the field and title for the code column.
    m_frame->grid()->setColumnWidth(0, 80);
    auto* kilep = namedButton(this, "kilep", QStringLiteral("Kilépés"), QStringLiteral("Visszalépés a főmenübe"));
    connect(kilep, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(kilep);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_frame, 1);
    layout->addLayout(buttons);
    setFixedSize(620, 520);
}

void Tbnonez::BNOX1Click(Context& ctx, QWidget* mainWindow) {
    Tbnonez window(ctx, mainWindow);
    window.exec();
}

void Tbnonez::showEvent(QShowEvent* event) {
    placeUnderMain(this, m_main);
    QDialog::showEvent(event);
    // Focus moving into the grid is what GridFrame treats as entering the frame: the entry tag
    // becomes active, the search text is cleared and the first row is selected.
    m_frame->grid()->setFocus();
}
