/*
 * Presents the rows of a shared dbf table as a Qt table model and reads each cell from the engine
 * only when a view asks for it. The constructor maps each column either to a field index or to a
 * lookup slot, then rebuild() chooses a row mapping. In direct mode a row number is a position in
 * the table's active order; otherwise the model keeps a vector of record numbers and its inverse.
 * data(), rowOf() and recnoAt() answer through whichever mapping is current. After construction,
 * only refreshIfChanged() rebuilds, and only when the table's version differs from the one taken
 * at the last rebuild.
 */
#include "tablemodel.h"

#include "dbf/table.h"

#include <QFont>

namespace masterdata {

TableModel::TableModel(dbf::Table& table, std::vector<FrameColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_columns(std::move(columns)) {
    // Sized to the column count so that data() and setLookup() can index it by column; a slot
    // stays empty until setLookup() fills it.
    m_lookups.resize(m_columns.size());
    // Lookup columns get -1, so a lookup column whose slot was never filled shows an empty string
    // rather than reading a field.
    for (const FrameColumn& c : m_columns)
        m_fieldIndex.push_back(c.lookup ? -1 : m_table.fieldIndex(c.field));
    // Records the current version, so a first refreshIfChanged() on an unchanged table returns
    // false without a reset.
    rebuild();
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    // Only display text is served, plus tooltips for the single column given to
    // setToolTipColumn(); the default of -1 matches no column.
    if (!index.isValid() || !(role == Qt::DisplayRole || (role == Qt::ToolTipRole && index.column() == m_tipColumn)))
        return {};
    const uint32_t recno = recnoAt(index.row());
    // recnoAt() gives 0 past the last row, and a record number above the table's current count
    // also yields an empty cell instead of a read.
    if (recno == 0 || recno > m_table.recordCount())
        return {};
    const dbf::RecordView rec = m_table.record(recno);
    const size_t c = size_t(index.column());
    // A filled lookup slot takes precedence over the column's field.
    if (m_lookups[c])
        return m_lookups[c](rec);
    return m_fieldIndex[c] < 0 ? QString() : rec.text(m_fieldIndex[c]);
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return {}; // the row indicator is too narrow for row numbers, which would show cut off
    // Vertical headers in other roles and out-of-range sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return m_columns[size_t(section)].title;
    case Qt::ForegroundRole:
        // The red column overrides the shared title colour; an invalid title colour returns an
        // empty variant, so the style's own colour applies.
        if (section == m_red)
            return QColor(Qt::red);
        return m_titleColor.isValid() ? QVariant(m_titleColor) : QVariant();
    case Qt::FontRole:
        if (m_bold) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

void TableModel::setLookup(int column, Lookup lookup) {
    m_lookups[size_t(column)] = std::move(lookup);
}

void TableModel::setTitle(int column, const QString& title) {
    m_columns[size_t(column)].title = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void TableModel::setTitleStyle(const QColor& titleColor, bool bold) {
    m_titleColor = titleColor;
    m_bold = bold;
    // Colour and boldness apply to every title, so the whole horizontal range is announced.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void TableModel::setRedColumn(int column) {
    m_red = column;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

bool TableModel::refreshIfChanged() {
    // An equal version means nothing changed; skipping the reset spares attached views from losing
    // their selection and scroll position.
    if (m_table.version() == m_version)
        return false;
    beginResetModel();
    rebuild();
    endResetModel();
    return true;
}

int TableModel::rowOf(uint32_t recno) const {
    if (m_direct) {
        const std::optional<uint32_t> position = m_table.positionOf(recno);
        // Positions at or beyond the row count taken at the last rebuild are treated as not shown.
        return position && *position < uint32_t(m_rows) ? int(*position) : -1;
    }
    // A record number beyond the map, or slot 0, which is never filled, gives -1.
    return recno < m_rowOfRecno.size() ? m_rowOfRecno[recno] : -1;
}

uint32_t TableModel::recnoAt(int row) const {
    if (row < 0 || row >= m_rows)
        return 0;
    return m_direct ? m_table.recnoAtPosition(uint32_t(row)) : m_order[size_t(row)];
}

void TableModel::rebuild() {
    m_version = m_table.version();
    m_order.clear();
    m_rowOfRecno.clear();
    // Every row is shown in the active order: opening a large table costs nothing here.
    m_direct = !m_table.filtered() && m_table.liveCount() == m_table.recordCount();
    if (m_direct) {
        m_rows = int(m_table.recordCount());
        return;
    }
    const QString tag = m_table.activeTag();
    if (!m_table.filtered() && !tag.isEmpty()) {
        m_order = m_table.seekAll(tag, std::string());
    } else if (!m_table.filtered()) {
        // No tag and no filter but some deleted records: rows follow record-number order with the
        // deleted ones skipped.
        const uint32_t n = m_table.recordCount();
        m_order.reserve(m_table.liveCount());
        for (uint32_t r = 1; r <= n; ++r) {
            if (!m_table.record(r).deleted())
                m_order.push_back(r);
        }
    } else {
        // The filter is the engine's; a cursor left on a row it hides goes to the first one shown.
        m_order = m_table.visibleRows();
        // A record number of 0, meaning no current record, also sends the cursor to the first
        // visible row.
        if (m_table.recNo() == 0 || !m_table.gotoBookmark(m_table.recNo()))
            m_table.first();
    }
    m_rows = int(m_order.size());
    // Indexed by 1-based record number, hence the extra slot. For example, an order of {3, 7}
    // gives map[3]=0, map[7]=1, and -1 everywhere else.
    m_rowOfRecno.assign(size_t(m_table.recordCount()) + 1, -1);
    for (size_t i = 0; i < m_order.size(); ++i)
        m_rowOfRecno[m_order[i]] = int(i);
}

} // namespace masterdata
