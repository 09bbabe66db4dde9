/*
 * Shows the patient table in a grid with buttons for new entry, change, delete and exit, plus a
 * hidden entry group for one patient's data. Új felvitel and Módosítás fill the group and call
 * enterGroup, which locks the list and its buttons. Kész checks and saves the entry through
 * patients::save, and closeGroup unlocks the list again. The dialog filters every field's events:
 * losing focus runs that field's rule, Enter moves along a fixed chain, and a double click on the
 * code opens the settlement chooser. Calls share m_modify, m_recno and m_generated, and m_inExit
 * stops field rules from nesting.
 */
#include "betegfel.h"

#include "common/kozos.h"
#include "common/messages.h"
#include "data/context.h"
#include "dbf/table.h"
#include "gridframe.h"
#include "patientrules.h"
#include "sql/database.h"
#include "windowparts.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace masterdata {

namespace {
// Shown when the identifier type is 1 and the TAJ text fails kozos::tajjo.
const QString kNemLetezoTaj = QStringLiteral("Nem létező TAJ szám!");
}

Tbetegfel::Tbetegfel(Context& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_ctx(ctx) {
    setObjectName(QStringLiteral("betegfel"));
    setWindowTitle(QStringLiteral("Betegek megjelenítése"));
    setToolTip(QStringLiteral("A betegek adatai"));

    // Every save, delete and refresh in this dialog uses the table of this grid frame, and it also
    // gives the field widths for the edits below.
    m_frame = new GridFrame(FrameKind::Beteg, *ctx.db, &ctx, this);
    m_frame->setObjectName(QStringLiteral("Betegkep1"));
    m_frame->setColumnTitle(0, QStringLiteral("TAJ/Azonosító"));
    m_frame->setMinimumSize(560, 190);

    m_kilep = parts::button(this, "kilep", QStringLiteral("Kilépés"), QStringLiteral("Visszalépés a főmenübe"));
    m_uj = parts::button(this, "uj", QStringLiteral("Új felvitel"), QStringLiteral("Új beteg felvitele"));
    m_modos = parts::button(this, "modos", QStringLiteral("Módosítás"), QStringLiteral("Beteg módosítása"));
    m_torol = parts::button(this, "torol", QStringLiteral("Törlés"), QStringLiteral("Beteg törlése"));
    QHBoxLayout* top = parts::listWithButtons(m_frame, {m_uj, m_modos, m_torol}, m_kilep);

    m_group = new QGroupBox(QStringLiteral("A beteg adatai"), this);
    m_group->setObjectName(QStringLiteral("GBox1"));
    m_group->setToolTip(QStringLiteral("A beteg adatainak rögzítése"));
    const dbf::Table& beteg = m_frame->table();
    // Gives the width of a BETEG field, so an edit's max length matches its column and typed text
    // always fits.
    const auto width = [&beteg](const char* field) { return beteg.field(QString::fromLatin1(field)).width; };
    m_azt = edit("azt", 1, QStringLiteral("Azonosító kód (Alapértelmezés: 1)"));
    m_btaj = edit("btaj", 9, QStringLiteral("A beteg TAJ száma"));
    m_bnev = edit("Bnev", width("NEV"), QStringLiteral("A beteg neve"));
    m_bnem = new QComboBox(m_group);
    m_bnem->setObjectName(QStringLiteral("bnem"));
    m_bnem->addItems({QStringLiteral("Férfi"), QStringLiteral("Nő")});
    // Index -1 means no sex is chosen, so leaving this box warns until the user picks one.
    m_bnem->setCurrentIndex(-1);
    m_bnem->setToolTip(QStringLiteral("A beteg neme"));
    m_bnem->installEventFilter(this);
    m_bkod = edit("bkod", 7, QStringLiteral("Közigazgatási kód"));
    m_bvaros = edit("bvaros", width("CIME1"), QStringLiteral("Város megnevezése"));
    m_bcim = edit("bcim", width("CIME2"), QStringLiteral("Utca, házszám. stb"));
    m_bszhely = edit("Bszhely", width("SZULH"), QStringLiteral("Születési hely"));
    m_bszido = edit("bszido", 10, QStringLiteral("Születési idő"));
    parts::setMask(m_bszido, QStringLiteral("0000.00.00;_")); // digits optional, separators fixed
    m_bb1 = parts::button(m_group, "BB1", QStringLiteral("Kész"), QStringLiteral("A beteg adatai rögzítésének vége"));
    m_bb2 =
        parts::button(m_group, "BB2", QStringLiteral("Mégse"), QStringLiteral("Kilépés a rögzítésből mentés nélkül"));
    // With auto-default off, a focused button does not turn into the default, so Enter in a field
    // is not taken as a click on Kész or Mégse; eventFilter handles Enter instead.
    m_bb1->setAutoDefault(false);
    m_bb2->setAutoDefault(false);

    auto* g = new QGridLayout(m_group);
    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, m_group);
        l->setBuddy(buddy);
        return l;
    };
    g->addWidget(label(QStringLiteral("Azonosító típus"), m_azt), 0, 0);
    g->addWidget(m_azt, 0, 1);
    g->addWidget(label(QStringLiteral("TAJ / Azonosító"), m_btaj), 0, 2);
    g->addWidget(m_btaj, 0, 3);
    g->addWidget(label(QStringLiteral("Név"), m_bnev), 1, 0);
    g->addWidget(m_bnev, 1, 1, 1, 3);
    g->addWidget(label(QStringLiteral("Neme"), m_bnem), 1, 4);
    g->addWidget(m_bnem, 1, 5);
    g->addWidget(label(QStringLiteral("Címe"), m_bkod), 2, 0);
    g->addWidget(m_bkod, 2, 1);
    g->addWidget(m_bvaros, 2, 2, 1, 2);
    g->addWidget(m_bcim, 2, 4, 1, 2);
    g->addWidget(label(QStringLiteral("Születési hely és idő"), m_bszhely), 3, 0);
    g->addWidget(m_bszhely, 3, 1, 1, 3);
    g->addWidget(m_bszido, 3, 4, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_bb1);
    buttons->addWidget(m_bb2);
    g->addLayout(buttons, 4, 0, 1, 6);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
    // Hidden until Új felvitel or Módosítás opens it.
    m_group->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_group);
    // With a fixed size constraint the window follows its layout, so showing or hiding the group
    // resizes the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    parts::widthOfEntry(top, m_frame, m_group); // the group makes the window taller, never wider

    connect(m_kilep, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_uj, &QPushButton::clicked, this, &Tbetegfel::ujClick);
    connect(m_modos, &QPushButton::clicked, this, &Tbetegfel::modosClick);
    connect(m_torol, &QPushButton::clicked, this, &Tbetegfel::torolClick);
    connect(m_bb1, &QPushButton::clicked, this, &Tbetegfel::BB1Click);
    connect(m_bb2, &QPushButton::clicked, this, &Tbetegfel::BB2Click);
}

Tbetegfel::~Tbetegfel() = default;

// Each field belongs to the group and sends its events to this dialog's eventFilter, so every
// field rule below relies on this filter.
QLineEdit* Tbetegfel::edit(const char* name, int maxLength, const QString& hint) {
    auto* e = new QLineEdit(m_group);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    e->setToolTip(hint);
    e->setStatusTip(hint);
    e->installEventFilter(this);
    return e;
}

void Tbetegfel::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Placed after the base show event, so the position is set on each show and the grid starts
    // with the focus.
    parts::placeBelowMain(this);
    m_frame->grid()->setFocus();
}

// ---------------------------------------------------------------- buttons beside the list

void Tbetegfel::ujClick() {
    m_group->show();
    m_modify = false;
    // Record number 0 tells patients::save that this is a new patient.
    m_recno = 0;
    // A number generated for an earlier entry must not count as this entry's own number in
    // fieldExit.
    m_generated.clear();
    m_azt->setReadOnly(false);
    m_btaj->setReadOnly(false);
    // Focus first: disabling the focused button would hand the focus to a field and run its exit rule.
    m_azt->setText(QStringLiteral("1"));
    m_azt->setFocus();
    // enterGroup(true) clears every field except m_azt, which keeps the default "1" set above.
    enterGroup(true);
}

void Tbetegfel::modosClick() {
    dbf::Table& beteg = m_frame->table();
    if (beteg.isEmpty()) {
        ui::error(QStringLiteral("Nincs módosítandó adat!"));
        return;
    }
    m_modify = true;
    // The record is remembered by number, so BB1Click can find it again by bookmark.
    m_recno = beteg.recNo();
    m_generated.clear();
    m_group->show();
    // Type and TAJ start read-only; when the type field loses focus in change mode, fieldExit
    // makes TAJ editable again.
    m_azt->setReadOnly(true);
    m_btaj->setReadOnly(true);
    m_azt->setText(beteg.text(u"AZTIP"));
    m_btaj->setText(beteg.text(u"TAJ"));
    m_bnev->setText(beteg.text(u"NEV"));
    // findText returns -1 for an unknown sex, which leaves the box with no choice.
    m_bnem->setCurrentIndex(m_bnem->findText(patients::nemText(beteg.text(u"NEME"))));
    m_bkod->setText(beteg.text(u"KOZIGKOD"));
    m_bvaros->setText(beteg.text(u"CIME1"));
    m_bcim->setText(beteg.text(u"CIME2"));
    m_bszhely->setText(beteg.text(u"SZULH"));
    m_bszido->setText(beteg.text(u"SZULI"));
    m_bnev->setFocus();
    enterGroup(false);
}

void Tbetegfel::torolClick() {
    dbf::Table& beteg = m_frame->table();
    if (!beteg.isEmpty()) {
        const QString taj = beteg.text(u"TAJ");
        // A patient who appears on sheets is only reported, never deleted.
        if (patients::hasSheets(*m_ctx.db, taj)) {
            ui::information(QStringLiteral("A beteg szerepel az elszámolásban,\raz adatai nem törölhetők!!"));
        } else if (ui::confirm(QStringLiteral("Biztosan törli a beteg adatait ?"))) {
            // The grid is refreshed even after a failed removal.
            if (!parts::removeAndPack(beteg, beteg.recNo()))
                ui::error(QStringLiteral("Hiba a lefutásban!"));
            m_frame->refresh();
        }
    }
    // Runs in every branch, including an empty table or a declined confirmation.
    m_frame->remember();
    m_frame->grid()->setFocus();
}

// ---------------------------------------------------------------- the entry group

void Tbetegfel::enterGroup(bool newPatient) {
    // While the group is open, Kész, Mégse or Escape through reject are the only ways out.
    parts::setEnabled({m_frame->grid(), m_frame->navigator(), m_uj, m_modos, m_torol, m_kilep}, false);
    if (newPatient) {
        for (QLineEdit* e : {m_btaj, m_bnev, m_bkod, m_bvaros, m_bcim, m_bszhely, m_bszido})
            e->clear();
        m_bnem->setCurrentIndex(-1);
    }
}

void Tbetegfel::closeGroup() {
    m_group->hide();
    parts::setEnabled({m_frame->grid(), m_frame->navigator(), m_uj, m_modos, m_torol, m_kilep}, true);
    m_frame->grid()->setFocus();
}

void Tbetegfel::BB1Click() {
    // Sex goes in as the combo box text, which is empty when nothing is chosen.
    patients::Entry e{m_azt->text(),    m_btaj->text(), m_bnev->text(),    m_bnem->currentText(), m_bkod->text(),
                      m_bvaros->text(), m_bcim->text(), m_bszhely->text(), m_bszido->text()};
    const patients::Missing missing = patients::missing(e);
    if (missing.any()) {
        ui::warning(patients::missingMessage(missing));
        if (auto* w = m_group->findChild<QWidget*>(missing.focus))
            w->setFocus();
        return;
    }
    // The birth date is checked only after every required field is present.
    if (!kozos::datumell(m_bszido->text(), m_ctx.mIdoszak)) {
        m_bszido->setFocus();
        return;
    }
    // Answering no closes the group and throws the entry away, not just the question.
    if (!ui::confirm(QStringLiteral("Elmenti a beteg adatait ?"))) {
        closeGroup();
        return;
    }
    dbf::Table& beteg = m_frame->table();
    // The stored TAJ is read before saving so it can be put back on TajOnSheets; for a new
    // patient, or when the bookmark fails, it stays empty.
    const QString oldTaj = m_modify && beteg.gotoBookmark(m_recno) ? beteg.text(u"TAJ") : QString();
    switch (patients::save(*m_ctx.db, beteg, e, m_modify ? m_recno : 0)) {
    case patients::SaveResult::Saved:
        m_generated.clear();
        m_frame->refresh();
        m_frame->remember();
        closeGroup();
        return;
    // Duplicate and failure keep the group open with its fields as typed.
    case patients::SaveResult::Duplicate:
        ui::warning(QStringLiteral("Ilyen beteg már létezik !"));
        m_btaj->setFocus();
        return;
    case patients::SaveResult::TajOnSheets:
        ui::error(QStringLiteral("A beteg szerepel az elszámolásban,\ra TAJ száma nem módosítható!"));
        m_btaj->setText(oldTaj);
        m_btaj->setFocus();
        return;
    case patients::SaveResult::Failed:
        ui::error(QStringLiteral("Hiba a lefutásban!"));
        m_btaj->setFocus();
        return;
    }
}

void Tbetegfel::BB2Click() {
    closeGroup();
}

void Tbetegfel::reject() {
    // Escape or closing the window while the group is open acts as Mégse instead of closing the
    // dialog.
    if (m_group->isVisible())
        BB2Click();
    else
        QDialog::reject();
}

// ---------------------------------------------------------------- field rules

bool Tbetegfel::eventFilter(QObject* watched, QEvent* event) {
    // Field rules run only while the group is open, and never from inside another rule.
    if (event->type() == QEvent::FocusOut && m_group->isVisible() && !m_inExit) {
        // Kész checks the birth date itself after the required fields.
        if (parts::leavesForField(event, this, m_bb2) &&
            !(watched == m_bszido && QApplication::focusWidget() == m_bb1)) {
            // A rule that puts the focus back makes another field lose it: that is no exit of that field.
            m_inExit = true;
            fieldExit(watched);
            m_inExit = false;
        }
    } else if (event->type() == QEvent::FocusIn && watched == m_bvaros) {
        // Every time the city field gets focus, its text is replaced by the settlement name looked
        // up from the current code.
        bvarosEnter();
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == m_bkod) {
        bkodDblClick();
        // Returning true uses up the double click, so the edit's own double-click handling does
        // not run.
        return true;
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only Enter inside the group is taken over; Enter elsewhere goes to the dialog as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_group->isAncestorOf(static_cast<QWidget*>(watched))) {
            enterKey(watched);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tbetegfel::enterKey(QObject* field) {
    // The Enter order follows the form, for example Enter in Név moves to Neme. m_azt is not in
    // the chain, and the last field submits instead of moving on.
    QWidget* chain[] = {m_btaj, m_bnev, m_bnem, m_bkod, m_bvaros, m_bcim, m_bszhely, m_bszido};
    if (field == m_bszido) {
        m_bb1->click();
        return;
    }
    // The loop stops one short of the end, so chain[i + 1] always exists.
    for (size_t i = 0; i + 1 < std::size(chain); ++i) {
        if (chain[i] == field) {
            chain[i + 1]->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // Enter in azt leaves the focus where it is.
}

void Tbetegfel::fieldExit(QObject* field) {
    if (field == m_azt) {
        // In change mode, leaving the type field only unlocks TAJ and generates nothing.
        if (m_modify) {
            m_btaj->setReadOnly(false);
        } else if (m_azt->text() == QStringLiteral("0")) {
            // Generated only while the field is blank or still holds the number generated before.
            if (kozos::ures(m_btaj->text()) || m_btaj->text() == m_generated) {
                // The generated identifier is kept, so a later exit may replace it but never a
                // number the user typed.
                m_generated = patients::generatedId(m_frame->table(), m_ctx.ellsz);
                m_btaj->setText(m_generated);
            }
            // A generated identifier is locked, while any other type leaves TAJ editable.
            m_btaj->setReadOnly(true);
        } else {
            m_btaj->setReadOnly(false);
        }
    } else if (field == m_btaj) {
        // Only type 1 is checked as a TAJ number. The warning leaves the focus where it went, so
        // Kész can still save.
        if (m_azt->text() == QStringLiteral("1") && !kozos::tajjo(m_btaj->text()))
            ui::warning(kNemLetezoTaj);
    } else if (field == m_bnem) {
        if (m_bnem->currentIndex() < 0) {
            ui::warning(QStringLiteral("A nem csak nő, vagy férfi lehet!"));
            m_bnem->setFocus();
        }
    } else if (field == m_bkod) {
        // The code must exist as KOZIGKOD in Telepul, otherwise the focus goes back to it.
        if (!kozos::keres(QStringLiteral("KOZIGKOD"), m_bkod->text(), m_ctx.db->table(QStringLiteral("Telepul")))) {
            ui::warning(QStringLiteral("Nincs ilyen település a törzsben!"));
            m_bkod->setFocus();
        }
    } else if (field == m_bszido) {
        if (!kozos::datumell(m_bszido->text(), m_ctx.mIdoszak))
            m_bszido->setFocus();
    }
}

void Tbetegfel::bkodDblClick() {
    // The chooser is optional, and double clicks do nothing without it or while the group is
    // hidden.
    if (!m_telepval || !m_group->isVisible())
        return;
    const Telepules chosen = m_telepval();
    // A blank code from the chooser counts as no choice and changes nothing.
    if (kozos::ures(chosen.kod)) {
        m_bkod->setFocus();
        return;
    }
    m_bkod->setText(chosen.kod);
    m_bvaros->setText(chosen.nev);
    // The focus skips the city field, whose entry rule would look the name up again.
    m_bcim->setFocus();
}

void Tbetegfel::bvarosEnter() {
    const QVariant name = m_ctx.db->table(QStringLiteral("Telepul"))
                              .lookup(QStringLiteral("KOZIGKOD"), {m_bkod->text()}, QStringLiteral("HELYNEV"));
    m_bvaros->setText(name.toString());
}

} // namespace masterdata
