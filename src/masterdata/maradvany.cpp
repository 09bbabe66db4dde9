/*
 * The remainders dialog: a grid over MARADV with Új felvitel, Módosítás and Törlés buttons, and an
 * entry panel hidden under the grid. Új felvitel and Módosítás fill in the panel's period and
 * amount, disable the grid and the buttons, and grow the dialog to nagysage. Kész passes the
 * values to maradvany::kesz and closes the panel unless the outcome is Stay; Mégse closes it
 * without saving. Closing shrinks the dialog back to nagysagu, refreshes the grid and gives it
 * focus, so the grid shows any change before the next action.
 */
#include "maradvany.h"

#include "data/context.h"
#include "dbf/table.h"
#include "gridframe.h"
#include "maradvanyrules.h"
#include "sql/database.h"
#include "viewparts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Fixed width for both heights; only the height changes when the panel opens or closes.
constexpr int kWidth = 430;

} // namespace

Tmaradfel::Tmaradfel(Context& ctx, QWidget* mainWindow) : QDialog(mainWindow), m_ctx(ctx), m_main(mainWindow) {
    setObjectName(QStringLiteral("maradfel"));
    setWindowTitle(QStringLiteral("Maradvány megjelenítése"));
    setStatusTip(QStringLiteral("Maradványok megmutatása"));
    fixedDialog(this, false);

    auto* kilep = namedButton(this, "kilep", QStringLiteral("Kilépés"), QStringLiteral("Visszalépés a főmenübe"));
    auto* uj = namedButton(this, "uj", QStringLiteral("Új felvitel"), QStringLiteral("Új maradvány fekvitele"));
    auto* modos = namedButton(this, "modos", QStringLiteral("Módosítás"), QStringLiteral("Maradvány módosítása"));
    auto* torol = namedButton(this, "torol", QStringLiteral("Törlés"), QStringLiteral("Maradvány törlése"));
    // These four are what openPanel disables and closePanel enables again, Kilépés included, so
    // while the panel is open only Esc, through reject, can act.
    m_buttons = {kilep, uj, modos, torol};
    connect(kilep, &QPushButton::clicked, this, &QDialog::close);
    connect(uj, &QPushButton::clicked, this, &Tmaradfel::ujClick);
    connect(modos, &QPushButton::clicked, this, &Tmaradfel::modosClick);
    connect(torol, &QPushButton::clicked, this, &Tmaradfel::torolClick);

    // The context is passed on to the frame; m_frame->table() is the table that kesz and torol
    // later write.
    m_frame = new masterdata::GridFrame(masterdata::FrameKind::Marad, *ctx.db, &ctx, this);
    m_frame->setObjectName(QStringLiteral("maradkep1"));

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_mido = new QLineEdit(m_panel);
    m_mido->setObjectName(QStringLiteral("mido"));
    // The period is only shown and cannot be typed over: it comes from the context for a new row,
    // or from the current row when modifying.
    m_mido->setReadOnly(true);
    m_mido->setMaxLength(7);
    m_mido->setFocusPolicy(Qt::NoFocus);
    m_mft = new QLineEdit(m_panel);
    m_mft->setObjectName(QStringLiteral("mft"));
    m_mft->setMaxLength(10); // the width of FT: any amount typed fits the field
    auto* bb1 = namedButton(m_panel, "BB1", QStringLiteral("Kész"), {});
    auto* bb2 =
        namedButton(m_panel, "BB2", QStringLiteral("Mégse"), QStringLiteral("Kilépés a rögzítésből mentés nélkül"));
    connect(bb1, &QPushButton::clicked, this, &Tmaradfel::BB1Click);
    connect(bb2, &QPushButton::clicked, this, &Tmaradfel::closePanel);
    // Return in the amount field runs the same check and save as Kész.
    connect(m_mft, &QLineEdit::returnPressed, this, &Tmaradfel::BB1Click);

    auto* panelLayout = new QGridLayout(m_panel);
    panelLayout->setContentsMargins(0, 4, 0, 0);
    panelLayout->addWidget(new QLabel(QStringLiteral("Időszak"), m_panel), 0, 0);
    panelLayout->addWidget(new QLabel(QStringLiteral("Ft"), m_panel), 0, 1);
    panelLayout->addWidget(m_mido, 1, 0);
    panelLayout->addWidget(m_mft, 1, 1);
    panelLayout->addWidget(bb1, 1, 2);
    panelLayout->addWidget(bb2, 1, 3);
    // Hidden until Új felvitel or Módosítás; the starting height nagysagu leaves no room for it.
    m_panel->hide();

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {uj, modos, torol})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(kilep);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_frame, 1);
    layout->addWidget(m_panel);
    setFixedSize(kWidth, nagysagu);
}

void Tmaradfel::Maradvnyok1Click(Context& ctx, QWidget* mainWindow) {
    dbf::Table& maradv = ctx.db->table(QStringLiteral("Maradv"));
    // The table is put in Mar1 order and on its first row before the window is built, so the grid
    // starts from that order and row.
    maradv.setActiveTag(QStringLiteral("Mar1"));
    maradv.first();
    Tmaradfel window(ctx, mainWindow);
    // Modal: returns once the dialog closes, and the window is destroyed when this scope ends.
    window.exec();
}

void Tmaradfel::showEvent(QShowEvent* event) {
    // The dialog is placed under the main window before the base class shows it; the grid gets
    // focus afterwards, so typed keys go to its search.
    placeUnderMain(this, m_main);
    QDialog::showEvent(event);
    m_frame->grid()->setFocus();
}

void Tmaradfel::ujClick() {
    m_modify = false;
    // A new remainder takes the current accounting period, which the read-only field then holds.
    m_mido->setText(m_ctx.mIdoszak);
    m_mft->clear();
    openPanel();
}

void Tmaradfel::modosClick() {
    m_modify = true;
    const dbf::Table& maradv = m_frame->table();
    // On an empty table both fields stay blank.
    m_mido->setText(maradv.isEmpty() ? QString() : maradv.text(u"MIDOSZAK"));
    m_mft->setText(maradv.isEmpty() ? QString() : maradv.text(u"FT"));
    openPanel();
}

void Tmaradfel::openPanel() {
    // The grid is disabled while the panel is open, so the current row that a modification writes
    // to cannot move.
    m_frame->setEnabled(false);
    for (QPushButton* b : m_buttons)
        b->setEnabled(false);
    m_panel->show();
    setFixedSize(kWidth, nagysage);
    m_mft->setFocus();
}

void Tmaradfel::closePanel() {
    m_panel->hide();
    for (QPushButton* b : m_buttons)
        b->setEnabled(true);
    m_frame->setEnabled(true);
    setFixedSize(kWidth, nagysagu);
    // refresh re-reads the rows if needed, so a saved remainder shows before the grid takes focus
    // again.
    m_frame->refresh();
    m_frame->grid()->setFocus();
}

void Tmaradfel::BB1Click() {
    dbf::Table& part = m_ctx.db->table(QStringLiteral("Part"));
    // The provider's code comes from the current row of Part; an empty Part gives an empty code.
    const QString intkod = part.isEmpty() ? QString() : part.text(u"INTKOD");
    // On Stay the panel stays open and the amount field is focused again, for example after "12a"
    // is refused; Saved and Declined both close the panel.
    switch (maradvany::kesz(m_frame->table(), intkod, m_modify, m_mido->text(), m_mft->text())) {
    case maradvany::Outcome::Stay:
        m_mft->setFocus();
        return;
    case maradvany::Outcome::Saved:
    case maradvany::Outcome::Declined:
        closePanel();
        return;
    }
}

void Tmaradfel::torolClick() {
    // torol does its own asking and puts the cursor on the first row after a deletion, which
    // refresh then shows.
    maradvany::torol(m_frame->table());
    m_frame->refresh();
}

void Tmaradfel::reject() {
    // Esc with the panel open acts like Mégse and keeps the dialog open; only with the panel
    // closed does it close the dialog.
    if (m_panel->isVisible())
        closePanel();
    else
        QDialog::reject();
}
