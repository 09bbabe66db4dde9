/*
 * Builds read-only panels over the current row of one table. The constructor sets up an outer
 * vertical layout around a grid, addLine adds captions and their fields to the grid, and refresh
 * fills every field through shownValue. Each field is kept with its field name in m_edits, which
 * markRed and refresh walk through.
 */
#include "recordpanel.h"

#include "dbf/table.h"
#include "viewparts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace masterdata {

QString shownValue(const dbf::Table& table, const QString& field) {
    const int index = table.fieldIndex(field);
    // A missing field or an empty table shows blank without reading the row.
    if (index < 0 || table.isEmpty())
        return QString();
    if (table.schema().at(index).type == dbf::FieldType::Date) {
        const QDate d = table.date(field);
        // An invalid date, such as an empty one, shows blank.
        return d.isValid() ? d.toString(QStringLiteral("yyyy.MM.dd")) : QString();
    }
    return table.text(field).trimmed();
}

RecordPanel::RecordPanel(const QString& title, dbf::Table& table, QWidget* parent)
    : QGroupBox(title, parent), m_table(table) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 2, 6, 4);
    outer->setSpacing(2);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(2);
    outer->addLayout(m_grid);
    outer->addStretch();
}

void RecordPanel::addNavigator() {
    // The outer layout is the QVBoxLayout set in the constructor; index 0 puts the navigator above
    // the grid, and moving with it refreshes the fields.
    auto* outer = static_cast<QVBoxLayout*>(layout());
    outer->insertWidget(0, tableNavigator(this, m_table, [this] { refresh(); }));
}

void RecordPanel::addLine(const QString& caption, const std::vector<Field>& fields) {
    if (fields.empty()) { // a heading over the lines below it
        // A heading spans both columns and takes a line of its own.
        m_grid->addWidget(new QLabel(caption, this), m_lines++, 0, 1, 2);
        return;
    }
    m_grid->addWidget(new QLabel(caption, this), m_lines, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    for (const auto& [label, field] : fields) {
        if (!label.isEmpty()) {
            auto* sub = new QLabel(label, this);
            sub->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            row->addWidget(sub);
        }
        auto* edit = new QLineEdit(this);
        edit->setObjectName(field);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus);
        const int width = m_table.fieldIndex(field) >= 0 ? m_table.schema().at(m_table.fieldIndex(field)).width : 8;
        // The width follows the field width clamped to 3..10 characters, plus one: a 30-wide field
        // gets room for 11 characters, and a missing field counts as 8 and gets 9.
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * (std::clamp(width, 3, 10) + 1) + 8);
        edit->setMinimumHeight(edit->fontMetrics().height() + 4);
        // Only fields wider than 12 take a share of the row's spare space.
        row->addWidget(edit, width > 12 ? 1 : 0);
        m_edits.emplace_back(field, edit);
    }
    row->addStretch();
    m_grid->addLayout(row, m_lines, 1);
    ++m_lines;
}

void RecordPanel::markRed(const QString& field) {
    // Every field with that name turns red.
    for (auto& [name, edit] : m_edits)
        if (name == field)
            edit->setStyleSheet(QStringLiteral("color: red;"));
}

void RecordPanel::refresh() {
    for (auto& [field, edit] : m_edits) {
        edit->setText(shownValue(m_table, field));
        // Cursor at 0, so a long value shows from its start.
        edit->setCursorPosition(0);
    }
}

} // namespace masterdata
