#pragma once

#include "framedef.h"

#include <QAbstractTableModel>
#include <QColor>
#include <functional>
#include <vector>

namespace dbf {
class RecordView;
class Table;
} // namespace dbf

namespace masterdata {

// The rows of a shared table as the cursor visits them (active tag, filter), read on demand from the
// engine. While no row is deleted and no filter is on, the rows are the table's active order itself and
// the model holds nothing of its own; otherwise it keeps the order of record numbers. Either is taken
// again when the table's version changes.
class TableModel : public QAbstractTableModel {
public:
    using Lookup = std::function<QString(const dbf::RecordView&)>;

    TableModel(dbf::Table& table, std::vector<FrameColumn> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setLookup(int column, Lookup lookup);
    // The cells of `column` show their whole text as a tooltip (-1: no column), for texts a column may cut.
    void setToolTipColumn(int column) { m_tipColumn = column; }
    void setTitle(int column, const QString& title);
    const FrameColumn& column(int column) const { return m_columns[size_t(column)]; }

    // Title colours: `titleColor` for every column (invalid: the style's own), red for `redColumn` (-1: none).
    void setTitleStyle(const QColor& titleColor, bool bold);
    void setRedColumn(int column);
    int redColumn() const { return m_red; }

    // Rebuilds the row order when the table changed since the last look; true when it did.
    bool refreshIfChanged();
    int rowOf(uint32_t recno) const; // -1 when the row is not shown
    uint32_t recnoAt(int row) const; // 0 past the end

private:
    void rebuild();

    dbf::Table& m_table;
    std::vector<FrameColumn> m_columns;
    std::vector<int> m_fieldIndex; // per column; -1 for lookups
    std::vector<Lookup> m_lookups;
    bool m_direct = false; // rows are the active order's positions
    int m_rows = 0;
    std::vector<uint32_t> m_order;
    std::vector<int> m_rowOfRecno; // indexed by record number
    uint64_t m_version = ~uint64_t(0);
    QColor m_titleColor;
    bool m_bold = false;
    int m_red = -1;
    int m_tipColumn = -1;
};

} // namespace masterdata
