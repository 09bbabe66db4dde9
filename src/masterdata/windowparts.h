#pragma once

#include <QString>
#include <cstdint>

class QPushButton;
class QWidget;

namespace dbf {
class Table;
}

// Pieces the master-data windows share.
namespace masterdata::parts {

// A button with its object name, caption and hint (tooltip and status bar).
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint);

// Puts a window 50 pixels below and 10 right of its parent window's top-left corner.
void placeBelowMain(QWidget* window);

// Deletes row `recno`, packs the table and goes to its first row; false when the engine failed.
bool removeAndPack(dbf::Table& table, uint32_t recno);

} // namespace masterdata::parts
