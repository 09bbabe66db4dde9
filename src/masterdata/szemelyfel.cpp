/*
 * A dialog driven entirely by one Staff description: the list in a GridFrame, buttons to add,
 * modify and delete, and a hidden two-edit panel. Új and Módosítás fill in m_modify and m_recno,
 * show the panel and lock the list. Kész then validates, asks for confirmation and passes those
 * values to staff::save. Mégse or Esc hides the panel without saving. An event filter on both
 * edits turns Enter into moving on, and checks the TAJ key when focus leaves it.
 */
#include "szemelyfel.h"

#include "common/kozos.h"
#include "common/messages.h"
#include "data/context.h"
#include "dbf/table.h"
#include "gridframe.h"
#include "sql/database.h"
#include "windowparts.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace masterdata {

namespace {
const QString kNemLetezoTaj = QStringLiteral("Nem létező TAJ szám!");
}

TSzemelyfel::TSzemelyfel(staff::Kind kind, Context& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_def(staff::staff(kind)),
      m_ctx(ctx) {
    setObjectName(m_def.windowName);
    setWindowTitle(m_def.caption);
    setToolTip(m_def.hint);

    // The frame kind and object name follow the staff kind, so the same dialog serves both tables.
    m_frame = new GridFrame(kind == staff::Kind::Orvos ? FrameKind::Orvos : FrameKind::Apol, *ctx.db, &ctx, this);
    m_frame->setObjectName(kind == staff::Kind::Orvos ? QStringLiteral("Orvoskep1") : QStringLiteral("Apolkep1"));
    m_frame->setMinimumSize(420, 180);

    m_kilep = parts::button(this, "kilep", QStringLiteral("Kilépés"), QStringLiteral("Visszalépés a főmenübe"));
    m_uj = parts::button(this, "uj", QStringLiteral("Új felvitel"), m_def.ujHint);
    m_modos = parts::button(this, "modos", QStringLiteral("Módosítás"), m_def.modosHint);
    m_torol = parts::button(this, "torol", QStringLiteral("Törlés"), m_def.torolHint);
    QHBoxLayout* top = parts::listWithButtons(m_frame, {m_uj, m_modos, m_torol}, m_kilep);

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    m_panel = panel;
    m_panel->setObjectName(QStringLiteral("Panel1"));
    auto* label = new QLabel(m_def.panelLabel, m_panel);
    label->setObjectName(QStringLiteral("Label1"));
    const dbf::Table& table = m_frame->table();
    m_key = new QLineEdit(m_panel);
    m_key->setObjectName(m_def.keyEdit);
    m_key->setMaxLength(m_def.keyLength);
    m_key->setToolTip(m_def.keyHint);
    m_key->setStatusTip(m_def.keyHint);
    m_name = new QLineEdit(m_panel);
    m_name->setObjectName(m_def.nameEdit);
    // The name edit's length limit comes from the table's field width, while the key's limit comes
    // from the description.
    m_name->setMaxLength(table.field(m_def.nameField).width);
    m_name->setToolTip(m_def.nameHint);
    m_name->setStatusTip(m_def.nameHint);
    // Both edits route their events through eventFilter below for the Enter handling and the TAJ
    // check.
    m_key->installEventFilter(this);
    m_name->installEventFilter(this);
    m_bb1 = parts::button(m_panel, "BB1", QStringLiteral("Kész"), m_def.doneHint);
    m_bb2 =
        parts::button(m_panel, "BB2", QStringLiteral("Mégse"), QStringLiteral("Kilépés a rögzítésből mentés nélkül"));
    auto* row = new QHBoxLayout(m_panel);
    row->addWidget(label);
    row->addWidget(m_key);
    row->addWidget(m_name, 1);
    row->addWidget(m_bb1);
    row->addWidget(m_bb2);
    // The key edit is sized to hold keyLength+1 zeros plus 12 px of padding, e.g. 7 zeros for the
    // 6-character key, and the maximum is then pinned to the same width.
    m_key->setMinimumWidth(m_key->fontMetrics().horizontalAdvance(QString(m_def.keyLength + 1, u'0')) + 12);
    m_key->setMaximumWidth(m_key->minimumWidth());
    m_name->setMinimumWidth(200);
    // The panel starts hidden; only ujClick and modosClick show it.
    m_panel->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_panel);
    // Because of SetFixedSize, showing or hiding the panel resizes the window to fit.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    parts::widthOfEntry(top, m_frame, m_panel); // the panel makes the window taller, never wider

    connect(m_kilep, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_uj, &QPushButton::clicked, this, &TSzemelyfel::ujClick);
    connect(m_modos, &QPushButton::clicked, this, &TSzemelyfel::modosClick);
    connect(m_torol, &QPushButton::clicked, this, &TSzemelyfel::torolClick);
    connect(m_bb1, &QPushButton::clicked, this, &TSzemelyfel::BB1Click);
    connect(m_bb2, &QPushButton::clicked, this, &TSzemelyfel::BB2Click);
}

TSzemelyfel::~TSzemelyfel() = default;

void TSzemelyfel::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Placement runs after the base showEvent, once the window has its final size.
    parts::placeBelowMain(this);
    m_frame->grid()->setFocus();
}

void TSzemelyfel::setListEnabled(bool on) {
    // While the panel is open, the list, its navigator and every list button are disabled, so the
    // current row cannot move under an edit.
    parts::setEnabled({m_frame->grid(), m_frame->navigator(), m_uj, m_modos, m_torol, m_kilep}, on);
}

void TSzemelyfel::ujClick() {
    m_panel->show();
    m_modify = false;
    // A record number of 0 makes save append rather than edit.
    m_recno = 0;
    m_key->setReadOnly(false);
    m_key->setFocus(); // before the focused button is disabled
    enterPanel(true);
}

void TSzemelyfel::modosClick() {
    dbf::Table& table = m_frame->table();
    if (table.isEmpty()) {
        ui::error(QStringLiteral("Nincs módosítandó adat!"));
        return;
    }
    // Only descriptions with refusesEmptyKey (the Orvos one) block modifying a blank-key row; such
    // a row can still be deleted.
    if (m_def.refusesEmptyKey && table.text(m_def.keyField).isEmpty()) {
        ui::error(QStringLiteral("Nem lehet módosítani, csak törölni az üres adatot!"));
        return;
    }
    m_modify = true;
    // The row's record number is captured now, and save later jumps back to it by bookmark.
    m_recno = table.recNo();
    m_panel->show();
    // The key is read-only while modifying, so only the name can change; this is why save skips
    // the duplicate check for edits.
    m_key->setReadOnly(true);
    m_key->setText(table.text(m_def.keyField));
    m_name->setText(table.text(m_def.nameField));
    m_name->setFocus();
    enterPanel(false);
}

void TSzemelyfel::torolClick() {
    dbf::Table& table = m_frame->table();
    if (!table.isEmpty()) {
        // A key that a sheet refers to is only reported, never deleted; otherwise deletion needs a
        // confirmation.
        if (staff::referenced(*m_ctx.db, m_def, table.text(m_def.keyField))) {
            ui::information(m_def.inUse);
        } else if (ui::confirm(m_def.deleteQuestion)) {
            if (!parts::removeAndPack(table, table.recNo()))
                ui::error(QStringLiteral("Hiba a lefutásban!"));
            m_frame->refresh();
        }
    }
    // The frame's position is remembered and the grid gets focus even when nothing was deleted or
    // the table was empty.
    m_frame->remember();
    m_frame->grid()->setFocus();
}

void TSzemelyfel::enterPanel(bool newRow) {
    setListEnabled(false);
    if (newRow) {
        m_key->clear();
        m_name->clear();
    }
}

void TSzemelyfel::closePanel() {
    m_panel->hide();
    setListEnabled(true);
    m_frame->grid()->setFocus();
}

void TSzemelyfel::BB1Click() {
    const QString key = m_key->text();
    const QString name = m_name->text();
    if (!staff::filled(key, name)) {
        ui::warning(m_def.fillIn);
        m_key->setFocus();
        return;
    }
    // The TAJ check applies only to new rows, since a modified row's key cannot be edited.
    if (m_def.checksTaj && !m_modify && !kozos::tajjo(key)) {
        ui::warning(kNemLetezoTaj);
        m_key->setFocus();
        return;
    }
    // Declining the save question closes the panel and throws the typed values away.
    if (!ui::confirm(m_def.saveQuestion)) {
        closePanel();
        return;
    }
    // The captured record number is passed only when modifying; 0 selects append.
    switch (staff::save(m_frame->table(), m_def, key, name, m_modify ? m_recno : 0)) {
    case staff::SaveResult::Saved:
        m_frame->refresh();
        m_frame->remember();
        closePanel();
        return;
    // On a duplicate or a failed write, the panel stays open with focus on the key so the entry
    // can be corrected.
    case staff::SaveResult::Duplicate:
        ui::warning(m_def.duplicate);
        m_key->setFocus();
        return;
    case staff::SaveResult::Failed:
        ui::error(QStringLiteral("Hiba a lefutásban!"));
        m_key->setFocus();
        return;
    }
}

void TSzemelyfel::BB2Click() {
    closePanel();
}

// Esc calls reject: with the panel open it only closes the panel, and the dialog itself closes on
// the next Esc.
void TSzemelyfel::reject() {
    if (m_panel->isVisible())
        BB2Click();
    else
        QDialog::reject();
}

bool TSzemelyfel::eventFilter(QObject* watched, QEvent* event) {
    // The check applies only to a TAJ-checked description while a new row is being typed (the
    // panel is visible and the key is editable).
    if (event->type() == QEvent::FocusOut && watched == m_key && m_def.checksTaj && m_panel->isVisible() &&
        !m_key->isReadOnly()) {
        // Kész checks the TAJ itself; Mégse leaves without a check.
        if (parts::leavesForField(event, this, m_bb2) && QApplication::focusWidget() != m_bb1 &&
            !kozos::tajjo(m_key->text())) {
            ui::warning(kNemLetezoTaj);
            m_key->setFocus();
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        // Enter in the key edit moves to the name edit, and Enter in the name edit presses Kész;
        // returning true keeps the dialog's own Return handling from also acting on the key.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (watched == m_key)
                m_name->setFocus(Qt::TabFocusReason);
            else
                m_bb1->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace masterdata
