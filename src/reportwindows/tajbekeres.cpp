/*
 * Holds the two dialogs that ask what the TAJ check lists should cover. Ttajsz asks for one
 * patient's TAJ number. Its event filter checks the number once focus leaves the field and opens
 * the patient chooser on a double-click, and okClick validates with kozos::tajjo before storing
 * the answer. Ttajido offers three period choices and enables the start field only for the third.
 * Its okClick turns the checked choice, plus the start read by tajlista::kezdet, into a Valasz
 * that kerdez returns when the dialog was accepted.
 */
#include "tajbekeres.h"

#include "common/kozos.h"
#include "common/messages.h"
#include "masterdata/windowparts.h"
#include "sheetentry/betegmut.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

Ttajsz::Ttajsz(sql::Database& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("tajsz"));
    setWindowTitle(QStringLiteral("TAJ-szám bekérése"));
    masterdata::parts::fixedDialog(this);
    auto* label = new QLabel(QStringLiteral("A beteg TAJ-száma:"), this);
    m_e1 = new QLineEdit(this);
    m_e1->setObjectName(QStringLiteral("E1"));
    m_e1->setMaxLength(9);
    m_e1->setToolTip(QStringLiteral("A TAJ szám beírása 9 karakteren keresztül vezető nullákkal (dupla kattintásra "
                                    "TAJ lista kiválasztásra)"));
    m_e1->installEventFilter(this);
    label->setBuddy(m_e1);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setDefault(true); // Enter in E1 presses OK
    connect(m_ok, &QPushButton::clicked, this, &Ttajsz::okClick);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_e1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

QString Ttajsz::kerdez() {
    // Clearing first makes a dialog closed without OK return empty, even after an earlier answer.
    m_taj.clear();
    if (parentWidget())
        move(parentWidget()->geometry().center() - QPoint(sizeHint().width() / 2, sizeHint().height() / 2));
    exec();
    return m_taj;
}

void Ttajsz::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_e1->clear();
    m_e1->setFocus();
}

bool Ttajsz::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_e1) {
        if (event->type() == QEvent::FocusOut) {
            // Decided once the focus has landed: OK checks the number itself.
            QTimer::singleShot(0, this, &Ttajsz::leaveE1);
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // The patient chooser is created on the first double-click, parented to this dialog,
            // and reused for later ones.
            if (!m_betegval) {
                m_betegval = new Tbetegval(m_db, this);
                m_betegval->setBhol(false);
                m_betegval->setCaller(this);
            }
            // Only a confirmed choice that carries a TAJ overwrites the field; returning true
            // keeps the double-click from reaching the field itself.
            if (m_betegval->choose() && !m_betegval->btaj.isEmpty())
                m_e1->setText(m_betegval->btaj);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Ttajsz::leaveE1() {
    // The check is skipped when the dialog has closed, when focus came back to the field, when it
    // went to OK (which validates on its own), or when no widget has focus.
    if (!isVisible() || m_e1->hasFocus() || QApplication::focusWidget() == m_ok || !QApplication::focusWidget())
        return;
    if (!kozos::tajjo(m_e1->text())) {
        ui::error(QStringLiteral("CDV hiba!"));
        m_e1->setFocus();
    }
}

void Ttajsz::okClick() {
    const QString taj = m_e1->text().trimmed();
    // A blank field passes this check; a non-blank one that fails tajjo keeps the dialog open with
    // the field focused.
    if (!taj.isEmpty() && !kozos::tajjo(taj)) {
        ui::error(QStringLiteral("CDV hiba!"));
        m_e1->setFocus();
        return;
    }
    // A blank field still accepts the dialog after its message, so kerdez returns empty and the
    // caller lists nothing.
    if (taj.isEmpty())
        ui::error(QStringLiteral("Nincs TAJ-szám megadva!"));
    m_taj = taj;
    accept();
}

Ttajido::Ttajido(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("tajido"));
    setWindowTitle(QStringLiteral("Időszak bekérése"));
    masterdata::parts::fixedDialog(this);
    auto* box = new QGroupBox(QStringLiteral("Időszak kiválasztása"), this);
    box->setObjectName(QStringLiteral("RG1"));
    m_rg1 = new QButtonGroup(this);
    auto* boxLayout = new QVBoxLayout(box);
    // The position in this array becomes the button id, which choose and okClick read: 0 is the
    // whole list, 1 the current period, and 2 a chosen start.
    const char* items[] = {"Teljes lista", "Aktuális időszak listája", "Választott időszaktól"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(items[i]), box);
        radio->setObjectName(QStringLiteral("RG1_%1").arg(i));
        m_rg1->addButton(radio, i);
        boxLayout->addWidget(radio);
    }
    // idClicked comes only from clicks, so the unchecking in showEvent does not call choose.
    connect(m_rg1, &QButtonGroup::idClicked, this, &Ttajido::choose);

    auto* label = new QLabel(QStringLiteral("Választott időszak megadása"), this);
    m_id1 = new QLineEdit(this);
    m_id1->setObjectName(QStringLiteral("ID1"));
    // Six characters fit the four-digit year and two-digit month the tooltip asks for;
    // tajlista::kezdet checks the text in okClick.
    m_id1->setMaxLength(6);
    m_id1->setToolTip(QStringLiteral("A lekérdezés kezdeti időszakának megadása ÉÉÉÉHH formában"));
    label->setBuddy(m_id1);
    m_b1 = new QPushButton(QStringLiteral("OK"), this);
    m_b1->setObjectName(QStringLiteral("B1"));
    m_b1->setDefault(true);
    connect(m_b1, &QPushButton::clicked, this, &Ttajido::okClick);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_id1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_b1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

std::optional<Ttajido::Valasz> Ttajido::kerdez() {
    if (exec() == QDialog::Accepted)
        return m_valasz;
    return std::nullopt;
}

void Ttajido::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // No item chosen: an exclusive group cannot clear its last checked button.
    m_rg1->setExclusive(false);
    for (QAbstractButton* b : m_rg1->buttons())
        b->setChecked(false);
    m_rg1->setExclusive(true);
    m_id1->clear();
    // The start field stays disabled until the third choice is clicked.
    m_id1->setEnabled(false);
}

void Ttajido::choose(int id) {
    // Only id 2 needs a start, so focus goes to its field; for the other choices focus moves to
    // OK.
    m_id1->setEnabled(id == 2);
    if (id == 2)
        m_id1->setFocus();
    else
        m_b1->setFocus();
}

void Ttajido::okClick() {
    const int id = m_rg1->checkedId();
    // checkedId is -1 while nothing is checked, which showEvent ensures on every showing.
    if (id < 0) {
        ui::error(QStringLiteral("Nincs megadva idoszak!"));
        return;
    }
    // The reset drops a start left by an earlier acceptance, so from stays empty unless id is 2.
    m_valasz = {};
    if (id == 2) {
        const tajlista::Kezdet k = tajlista::kezdet(m_id1->text());
        // A non-empty hiba from kezdet is shown as it is, and the dialog stays open with the start
        // field focused.
        if (!k.hiba.isEmpty()) {
            ui::error(k.hiba);
            m_id1->setFocus();
            return;
        }
        m_valasz.from = k.from;
    }
    // Any id other than 0 and 1 maps to Valasztott; the group holds only ids 0 to 2.
    m_valasz.valasztas = id == 0   ? tajlista::Valasztas::Teljes
                         : id == 1 ? tajlista::Valasztas::Aktualis
                                   : tajlista::Valasztas::Valasztott;
    accept();
}
