#include "tableset.h"

#include "catalogue.h"
#include "damaged.h"
#include "dbf/codepage852.h"
#include "dbf/error.h"
#include "dbf/table.h"
#include "sql/database.h"

#include <stdexcept>

namespace tableset {

dbf::Table& open(sql::Database& db, const QString& name) {
    const catalogue::TableDef& def = catalogue::get(name);
    dbf::Table& t = db.table(def.name);
    if (def.filterCaseInsensitive)
        t.setFilterCaseInsensitive(true);
    if (!def.filter.isEmpty() && t.filter() != def.filter)
        t.setFilter(def.filter);
    return t;
}

void openAll(sql::Database& db) {
    for (const auto& def : catalogue::tables()) {
        if (def.name == QLatin1String("SYS"))
            continue;
        try {
            open(db, def.name);
        } catch (const dbf::Error&) {
            // A damaged file the engine cannot open was named at the start; the rest are held.
            if (!damaged::isDamaged(db, def.name))
                throw;
        }
    }
}

QVariant lookup(sql::Database& db, const QString& table, const QString& field, const dbf::RecordView& row) {
    const catalogue::TableDef& def = catalogue::get(table);
    for (const auto& f : def.lookups) {
        if (f.name.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        const QString key = row.text(row.schema().require(f.keyField));
        if (key.trimmed().isEmpty())
            return {};
        dbf::Table& target = db.table(f.table);
        // A grid asks for every row it paints: seek in a tag keyed on the looked-up field alone when the
        // table has one, rather than reading the table row by row.
        if (const QString tag = target.tagOn(f.tableKey); !tag.isEmpty()) {
            const int keyField = target.fieldIndex(f.tableKey);
            for (const uint32_t r : target.seekAll(tag, dbf::cp852::encode(key))) {
                const dbf::RecordView rec = target.record(r);
                if (rec.text(keyField) == key)
                    return rec.value(target.fieldIndex(f.resultField));
            }
            return {};
        }
        return target.lookup(f.tableKey, {key}, f.resultField);
    }
    throw std::out_of_range("no lookup field " + field.toStdString() + " in " + table.toStdString());
}

QVariant lookup(sql::Database& db, const QString& table, const QString& field) {
    const dbf::Table& source = db.table(catalogue::get(table).name);
    if (source.recNo() == 0)
        return {};
    return lookup(db, table, field, source.current());
}

} // namespace tableset
