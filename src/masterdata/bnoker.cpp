/*
 * Builds and runs the disease-group chooser: a combo box filled from bnocsoport::groups() with no
 * item selected, plus OK and Mégsem buttons. choose() runs the dialog modally and returns
 * m_bnfigy. okClick sets that flag after storing the chosen item's range and text, and reject
 * clears it. Both reset the combo to no selection, so the next run starts empty. The stored range
 * stays readable through the accessors after the dialog closes.
 */
#include "bnoker.h"

#include "bnocsoport.h"
#include "common/messages.h"
#include "viewparts.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TBcsop::TBcsop(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Bcsop"));
    setWindowTitle(QStringLiteral("Betegségcsoport"));
    setStatusTip(QStringLiteral("A betegségcsoport kiválasztása"));
    fixedDialog(this);

    auto* label = new QLabel(QStringLiteral("Betegségcsoport"), this);
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("CB1"));
    m_list->addItems(bnocsoport::groups());
    // Index -1 leaves nothing selected, so pressing OK without making a choice brings up the
    // warning in okClick.
    m_list->setCurrentIndex(-1);
    m_list->setMaxVisibleItems(21);
    label->setBuddy(m_list);
    // The tooltip always shows the current item's full text, even when the combo is too narrow for
    // it.
    connect(m_list, &QComboBox::currentTextChanged, m_list, &QComboBox::setToolTip);

    auto* ok = namedButton(this, "OKBtn", QStringLiteral("OK"), QStringLiteral("Továbblépés"));
    ok->setDefault(true); // Enter in the list acts as OK
    auto* cancel = namedButton(this, "CancelBtn", QStringLiteral("Mégsem"), QStringLiteral("Mentés nélkül kilépés"));
    connect(ok, &QPushButton::clicked, this, &TBcsop::okClick);
    connect(cancel, &QPushButton::clicked, this, &TBcsop::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    setFixedSize(560, sizeHint().height());
    m_list->setFocus();
}

bool TBcsop::choose() {
    exec();
    return m_bnfigy;
}

void TBcsop::okClick() {
    // currentText is taken only when an index is selected, so "no choice" always reaches the
    // warning branch as an empty string.
    const QString item = m_list->currentIndex() >= 0 ? m_list->currentText() : QString();
    if (item.isEmpty()) {
        m_list->setFocus();
        ui::information(QStringLiteral("A BNO főcsoportot ki kell választani!"));
        return;
    }
    const bnocsoport::Range r = bnocsoport::range(item);
    m_bnfigy = true;
    m_bncs1 = r.bncs1;
    m_bncs2 = r.bncs2;
    m_cimszov = item;
    // The selection is cleared after the values are copied out, so reopening the same dialog again
    // demands a fresh choice.
    m_list->setCurrentIndex(-1);
    accept();
}

void TBcsop::reject() {
    // Only the flag is cleared here. bncs1, bncs2 and cimszov keep any values from an earlier OK,
    // so callers must check bnfigy or choose() first.
    m_bnfigy = false;
    m_list->setCurrentIndex(-1);
    QDialog::reject();
}
