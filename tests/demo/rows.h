/*
 * Loads a table's live rows into maps keyed by field name, so tests can check values without
 * walking the table. readRows opens the file, skips deleted records and stores each field's value
 * as the record view returns it. Row's accessors convert on read.
 */
#pragma once

#include "dbf/table.h"

#include <QDate>
#include <QDir>
#include <QString>
#include <QVariant>
#include <map>
#include <vector>

namespace demotest {

// A table's live rows by field name, as the engine reads them (blank fields are null).
struct Row {
    std::map<QString, QVariant> values;
    QString s(const char* field) const { return get(field).toString(); }
    int n(const char* field) const { return get(field).toInt(); }
    QDate d(const char* field) const { return get(field).toDate(); }
    bool blank(const char* field) const { return get(field).isNull(); }
    // at() throws for a field the table lacks, so a misspelt name fails the test instead of
    // reading as null.
    const QVariant& get(const char* field) const { return values.at(QString::fromLatin1(field)); }
};

inline std::vector<Row> readRows(const QString& dir, const char* file) {
    auto t = dbf::Table::open(QDir(dir).filePath(QString::fromLatin1(file)));
    std::vector<Row> out;
    // Record numbers are one-based and run up to recordCount inclusive.
    for (uint32_t r = 1; r <= t->recordCount(); ++r) {
        const dbf::RecordView rec = t->record(r);
        if (rec.deleted())
            continue;
        Row row;
        for (int i = 0; i < t->schema().count(); ++i)
            row.values[t->schema().at(i).name] = rec.value(i);
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace demotest
