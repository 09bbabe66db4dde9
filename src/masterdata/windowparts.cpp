#include "windowparts.h"

#include "dbf/table.h"

#include <QPushButton>
#include <algorithm>

namespace masterdata::parts {

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setAutoDefault(false);
    b->setMinimumWidth(std::max(88, b->sizeHint().width()));
    return b;
}

void placeBelowMain(QWidget* window) {
    if (QWidget* parent = window->parentWidget())
        window->move(parent->window()->frameGeometry().topLeft() + QPoint(10, 50));
}

bool removeAndPack(dbf::Table& table, uint32_t recno) {
    try {
        if (!table.gotoBookmark(recno))
            return false;
        table.remove();
        table.pack();
        table.first();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace masterdata::parts
