/*
 * Tvalasz lists the codes of the current period for the mode thol ("E" for care types, otherwise
 * main activities) and hands back the code of the selected line. choose() sets the mode and
 * caption before exec(), because showEvent reads m_thol to fill the list. showEvent also clears
 * m_tatad, so "Mégse" or Esc returns an empty code.
 */
#include "valasztas.h"

#include "data/context.h"
#include "helyzet.h"
#include "masterdata/windowparts.h"
#include "sheetlogic/kodlistak.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

Tvalasz::Tvalasz(const Context& ctx, QWidget* form) : QDialog(form), m_ctx(ctx), m_form(form) {
    setObjectName(QStringLiteral("valasz"));
    setWindowTitle(QStringLiteral("Választás"));
    setStatusTip(QStringLiteral("Segítség a kódokhoz"));
    masterdata::parts::fixedDialog(this);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("LB"));
    auto* valaszt = masterdata::parts::button(this, "valaszt", QStringLiteral("Választ"), {});
    valaszt->setDefault(true); // Enter in the list chooses
    auto* megse =
        masterdata::parts::button(this, "megse", QStringLiteral("Mégse"), QStringLiteral("Kilépés választás nélkül"));
    connect(valaszt, &QPushButton::clicked, this, &Tvalasz::valasztClick);
    connect(megse, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(valaszt);
    buttons->addWidget(megse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    setFixedSize(400, 330);
}

// Any value other than "E" gets the main-activity caption. The mode must be stored before exec(),
// because the list is filled as the dialog shows.
QString Tvalasz::choose(const QString& thol) {
    m_thol = thol;
    setWindowTitle(thol == QLatin1String("E") ? QStringLiteral("Ellátás típusa választás")
                                              : QStringLiteral("Fő tevékenység választása"));
    exec();
    return m_tatad;
}

void Tvalasz::showEvent(QShowEvent* event) {
    m_tatad.clear();
    m_list->clear();
    // The period is read from the context at every showing, so a period change between showings is
    // reflected.
    m_list->addItems(kodlistak::valaszLines(m_thol, m_ctx.mIdoszak));
    placeBeside(this, helyzet::Chooser::Valasz, m_form);
    QDialog::showEvent(event);
    // The list frames its first line as current when it takes the focus: that line is the chosen one, so
    // that Enter or "Választ" takes the line the clerk sees.
    m_list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    m_list->setFocus();
}

void Tvalasz::valasztClick() {
    // The line text is decoded with the same thol the list was filled with.
    const QListWidgetItem* item = m_list->currentItem();
    // Nothing chosen hands back nothing.
    m_tatad = item && item->isSelected() ? kodlistak::valaszCode(m_thol, item->text()) : QString();
    accept();
}
