#include "tablavalaszto.h"

#include "masterdata/gridframe.h"
#include "masterdata/viewparts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TablaValaszto::TablaValaszto(masterdata::FrameKind kind, sql::Database& db, const char* objectName,
                             const QString& caption, QWidget* form)
    : QDialog(form), m_caller(form) {
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(caption);
    fixedDialog(this, false);

    m_frame = new masterdata::GridFrame(kind, db, nullptr, this);
    auto* valaszt = namedButton(this, "valaszt", QStringLiteral("Választ"), {});
    valaszt->setDefault(true); // Enter in the grid chooses
    auto* megse = namedButton(this, "megse", QStringLiteral("Mégse"), QStringLiteral("Kilépés választás nélkül"));
    connect(valaszt, &QPushButton::clicked, this, &TablaValaszto::valasztClick);
    connect(megse, &QPushButton::clicked, this, &TablaValaszto::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(valaszt);
    buttons->addWidget(megse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_frame, 1);
    layout->addLayout(buttons);
    setFixedSize(480, 400);
}

bool TablaValaszto::choose() {
    return exec() == Accepted;
}

void TablaValaszto::showEvent(QShowEvent* event) {
    clearOnShow();
    placeBeside(this, placement(), m_caller);
    QDialog::showEvent(event);
    m_frame->grid()->setFocus();
}

void TablaValaszto::valasztClick() {
    take(m_frame->table());
    accept();
}

void TablaValaszto::reject() {
    cancelled();
    QDialog::reject();
}
