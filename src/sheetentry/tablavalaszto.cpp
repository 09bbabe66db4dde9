#include "tablavalaszto.h"

#include "masterdata/gridframe.h"
#include "masterdata/tablemodel.h"
#include "masterdata/windowparts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

TablaValaszto::TablaValaszto(masterdata::FrameKind kind, sql::Database& db, const char* objectName,
                             const QString& caption, QWidget* form)
    : QDialog(form), m_caller(form) {
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(caption);
    masterdata::parts::fixedDialog(this, false);

    m_frame = new masterdata::GridFrame(kind, db, nullptr, this);
    auto* valaszt = masterdata::parts::button(this, "valaszt", QStringLiteral("Választ"), {});
    valaszt->setDefault(true); // Enter in the grid chooses
    auto* megse =
        masterdata::parts::button(this, "megse", QStringLiteral("Mégse"), QStringLiteral("Kilépés választás nélkül"));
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

void TablaValaszto::fitColumns() {
    // Wide enough for every column of the list without a scroll bar (the patients' birth date is the
    // last), but never wider than the screen. Measured at showing: the dialogs retitle columns after
    // this base is built.
    QTableView* grid = m_frame->grid();
    const QMargins m = layout()->contentsMargins();
    const int columns = grid->horizontalHeader()->length() + grid->verticalHeader()->width() + 2 * grid->frameWidth() +
                        grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid) + m.left() + m.right() +
                        4;
    const QScreen* screen = m_caller ? m_caller->screen() : this->screen();
    const int widest = screen ? screen->availableGeometry().width() : columns;
    const QSize fitted(std::min(std::max(480, columns), widest), 400);
    if (!m_widenable) {
        setFixedSize(fitted);
        return;
    }
    // At least the size fitted at the first showing (later the stretched last column would count as
    // needed); a size the clerk chose is kept for the next showing.
    if (m_fitted.isEmpty())
        m_fitted = fitted;
    setMinimumSize(m_fitted);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(size().expandedTo(m_fitted));
}

void TablaValaszto::setWidenable() {
    m_widenable = true;
    setSizeGripEnabled(true);
    m_frame->model()->setToolTipColumn(m_frame->model()->columnCount() - 1);
}

bool TablaValaszto::choose() {
    return exec() == Accepted;
}

void TablaValaszto::showEvent(QShowEvent* event) {
    clearOnShow();
    fitColumns();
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
