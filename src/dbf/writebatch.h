#pragma once

namespace dbf {

class Table;

// A table's writes kept in memory between beginWrites() and endWrites() and written at once by done(),
// so that a transaction's journal is flushed once. Left early by an exception, the table's writes are
// still ended (a failure then is swallowed) so that the transaction can roll the table back.
class WriteBatch {
public:
    explicit WriteBatch(Table& table);
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    void done(); // throws dbf::Error when the table cannot be written

private:
    Table& m_table;
    bool m_open = true;
};

} // namespace dbf
