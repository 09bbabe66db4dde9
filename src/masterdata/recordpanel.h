#pragma once

#include <QGroupBox>
#include <QString>
#include <utility>
#include <vector>

class QGridLayout;
class QLineEdit;

namespace dbf {
class Table;
}

namespace masterdata {

// A titled panel showing the current row of one table in read-only fields, line by line: a caption, then
// one or more fields each with an optional short label. Dates show as "YYYY.MM.DD"; a field the table
// lacks shows blank. Each field is a QLineEdit named after its field.
class RecordPanel : public QGroupBox {
public:
    using Field = std::pair<QString, QString>; // short label (may be empty), field name

    RecordPanel(const QString& title, dbf::Table& table, QWidget* parent = nullptr);

    void addLine(const QString& caption, const std::vector<Field>& fields);
    // A field whose text is shown red (totals).
    void markRed(const QString& field);
    // Adds a navigator over the table above the fields.
    void addNavigator();

    dbf::Table& table() { return m_table; }
    void refresh(); // shows the table's current row (blank when there is none)

private:
    dbf::Table& m_table;
    QGridLayout* m_grid;
    int m_lines = 0;
    std::vector<std::pair<QString, QLineEdit*>> m_edits;
};

// The text a field of the current row shows: dates "YYYY.MM.DD", blank when the field is missing.
QString shownValue(const dbf::Table& table, const QString& field);

} // namespace masterdata
