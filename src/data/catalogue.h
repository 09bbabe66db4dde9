#pragma once

#include "dbf/field.h"

#include <QString>
#include <vector>

// The tables of the Data directory: their files, fields, tags and active tags, in one place.
namespace catalogue {

struct TagDef {
    QString name;
    QString expression;
};

// A calculated field of a table object: the `resultField` of the `table` row whose `tableKey` equals
// this table's `keyField`.
struct LookupField {
    QString name;
    QString label;
    int width = 0;
    QString keyField;
    QString table;
    QString tableKey;
    QString resultField;
};

struct TableDef {
    QString name;                      // table name as used in SQL and in messages (upper case)
    QString component;                 // the main window's table object name ("lap", "Beteg", ...)
    QString fileName;                  // "Lap.dbf"
    bool owned = true;                 // false for the tables the county fund supplies
    std::vector<dbf::FieldDef> fields; // owned tables: the current layout, in order; fund tables: empty
    std::vector<TagDef> tags;
    QString activeTag;        // after creation and after tags were added at start-up; empty: record order
    QString reindexActiveTag; // after the full index rebuild from the menu
    QString filter;           // filter text set when the table is opened (not switched on)
    bool filterCaseInsensitive = false;
    std::vector<LookupField> lookups;
};

// Every table in the order the main window opens them: owned tables and the fund's tables.
const std::vector<TableDef>& tables();
// The table by name ("LAP", "lap") or file name ("Lap.dbf"), without regard to case; nullptr if unknown.
const TableDef* find(const QString& nameOrFile);
const TableDef& get(const QString& name); // throws std::out_of_range for a name not in the catalogue

// The seven files the fund supplies, as the program names them.
std::vector<const TableDef*> fundTables();
// The owned tables created and upgraded at start-up (not the scratch table Temp).
std::vector<const TableDef*> ownedTables();

} // namespace catalogue
