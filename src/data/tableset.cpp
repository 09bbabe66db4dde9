#include "tableset.h"

#include "catalogue.h"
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
        if (def.name != QLatin1String("SYS"))
            open(db, def.name);
    }
}

QVariant lookup(sql::Database& db, const QString& table, const QString& field) {
    const catalogue::TableDef& def = catalogue::get(table);
    for (const auto& f : def.lookups) {
        if (f.name.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        const dbf::Table& source = db.table(def.name);
        const QString key = source.text(f.keyField);
        if (source.recNo() == 0 || key.trimmed().isEmpty())
            return {};
        return db.table(f.table).lookup(f.tableKey, {key}, f.resultField);
    }
    throw std::out_of_range("no lookup field " + field.toStdString() + " in " + table.toStdString());
}

} // namespace tableset
