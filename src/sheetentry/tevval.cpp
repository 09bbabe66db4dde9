/*
 * Ttevki shows the current period's activity lines as a multi-selection list and turns the
 * selected lines into one code string. Each showing clears the result, records the period from the
 * context and refills the list, and each hiding clears the selection. choose() runs the dialog
 * modally and returns the string, which is empty after "Kilépés", Esc or an empty selection.
 */
#include "tevval.h"

#include "data/context.h"
#include "helyzet.h"
#include "masterdata/windowparts.h"
#include "sheetlogic/kodlistak.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

Ttevki::Ttevki(const Context& ctx, QWidget* form) : QDialog(form), m_ctx(ctx), m_form(form) {
    setObjectName(QStringLiteral("tevki"));
    setWindowTitle(QStringLiteral("Tevékenységek kiválasztása"));
    masterdata::parts::fixedDialog(this);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("LB1"));
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* valasztas = masterdata::parts::button(this, "valasztas", QStringLiteral("Választás"),
                                                QStringLiteral("Tevékenységi kódok kiválasztása"));
    valasztas->setDefault(true);
    auto* kilep = masterdata::parts::button(this, "kilep", QStringLiteral("Kilépés"), {});
    connect(valasztas, &QPushButton::clicked, this, &Ttevki::valasztasClick);
    connect(kilep, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(valasztas);
    buttons->addWidget(kilep);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    setFixedSize(440, 470);
}

// The exec() result is not needed: showEvent clears m_tevszov, so any close without "Választás"
// returns an empty string.
QString Ttevki::choose() {
    exec();
    return m_tevszov;
}

void Ttevki::showEvent(QShowEvent* event) {
    m_tevszov.clear();
    // The period is saved so that the code string is built for the period the shown list was
    // filled with.
    m_period = m_ctx.mIdoszak;
    m_list->clear();
    m_list->addItems(kodlistak::tevkiLines(m_period));
    placeBeside(this, helyzet::Chooser::Tevki, m_form);
    QDialog::showEvent(event);
    m_list->setFocus();
}

void Ttevki::hideEvent(QHideEvent* event) {
    // Deselection is done on hide because showEvent only refills the list.
    m_list->clearSelection(); // each opening starts with nothing chosen
    QDialog::hideEvent(event);
}

void Ttevki::valasztasClick() {
    m_tevszov.clear();
    // The list view makes its first line current when it takes the focus, so "a current line" cannot
    // tell whether the clerk chose anything: a string is built only when some line is chosen.
    if (!m_list->selectedItems().isEmpty()) {
        // There is one flag per list line in list order, so flag i belongs to line i of
        // tevkiLines(m_period).
        std::vector<bool> selected(m_list->count());
        for (int i = 0; i < m_list->count(); ++i)
            selected[i] = m_list->item(i)->isSelected();
        m_tevszov = kodlistak::tevszov(m_period, selected);
    }
    accept();
}
