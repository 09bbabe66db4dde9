/*
 * Asks for the number of order sheets. The field is emptied and focused each time the dialog is
 * shown, and Enter in it clicks OK. OK stores the number in oszam and accepts only when szam
 * parses the text; otherwise it shows an error and the dialog stays open. Closing without OK
 * leaves oszam at its previous value, which is 0 for a new dialog.
 */
#include "obe.h"

#include "common/messages.h"
#include "masterdata/windowparts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

Tobe::Tobe(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("obe"));
    setWindowTitle(QStringLiteral("Összesítőhöz adatbekérés"));
    setToolTip(QStringLiteral("Az összesítőhöz az elrendelő lapok számának megadása"));
    setStatusTip(toolTip());
    masterdata::parts::fixedDialog(this);

    auto* label = new QLabel(QStringLiteral("Szakápolási elrendelő lapok száma:"), this);
    m_e1 = new QLineEdit(this);
    m_e1->setObjectName(QStringLiteral("E1"));
    m_e1->setToolTip(QStringLiteral("Csak szám írható"));
    m_e1->setStatusTip(m_e1->toolTip());
    // Nine characters keep any all-digit entry below 1 000 000 000, inside int's range; szam still
    // checks the text, because the field accepts any characters.
    m_e1->setMaxLength(9);
    label->setBuddy(m_e1);
    m_ok = masterdata::parts::button(this, "OKBtn", QStringLiteral("OK"), QStringLiteral("Elfogadás"));
    // Enter in the field presses OK once, through its own signal: no default button answers it as well.
    m_ok->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_e1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);

    connect(m_e1, &QLineEdit::returnPressed, m_ok, &QPushButton::click);
    connect(m_ok, &QPushButton::clicked, this, &Tobe::OKBtnClick);
}

std::optional<int> Tobe::szam(const QString& text) {
    bool ok = false;
    // The text is trimmed before toInt, so " 12 " gives 12, while "12a" fails and gives nothing.
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

void Tobe::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Clearing here rather than in the constructor empties the field on every showing.
    m_e1->clear();
    m_e1->setFocus();
}

void Tobe::OKBtnClick() {
    const auto n = szam(m_e1->text());
    if (!n) {
        ui::error(QStringLiteral("Csak szám írható a mezőbe!"));
        m_e1->setFocus();
        return;
    }
    // oszam changes only here, so a dialog closed without OK leaves it untouched.
    oszam = *n;
    accept();
}
