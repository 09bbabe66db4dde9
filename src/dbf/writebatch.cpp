#include "writebatch.h"

#include "error.h"
#include "table.h"

namespace dbf {

WriteBatch::WriteBatch(Table& table) : m_table(table) {
    m_table.beginWrites();
}

WriteBatch::~WriteBatch() {
    if (!m_open)
        return;
    try {
        m_table.endWrites();
    } catch (const Error&) {
        // the transaction rolls the table back next
    }
}

void WriteBatch::done() {
    m_open = false;
    m_table.endWrites();
}

} // namespace dbf
