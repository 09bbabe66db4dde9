#pragma once

#include "dbf/table.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace crashtest {

// A piece of work on tables of one directory, run whole in a child that is killed at its Nth write.
struct Scenario {
    const char* name;
    void (*setup)(const QString& dir);      // the tables before the work
    std::vector<const char*> tables;        // file names the work opens, in order
    void (*run)(std::vector<dbf::Table*>&); // the work itself, on the open tables
};

const std::vector<Scenario>& scenarios();
const Scenario& scenario(const std::string& name);

using Tables = std::vector<std::unique_ptr<dbf::Table>>;
Tables openAll(const QString& dir, const Scenario& s);

// Every row of every table (its bytes, deletion flag included), in record order.
using Snapshot = std::vector<std::vector<std::string>>;
Snapshot snapshot(const QString& dir, const Scenario& s);
Snapshot snapshot(const Tables& tables);

// Empty when every tag of every table walks the live rows in the order of their sort keys.
std::string tagProblems(const QString& dir, const Scenario& s);

// Empty when every table's .mdx, as it lies on disk before any open, carries the stamp of the table file
// beside it and lists every row once, in the order of their keys, with the keys the rows give.
std::string indexFileProblems(const QString& dir, const Scenario& s);

} // namespace crashtest
