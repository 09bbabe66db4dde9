#pragma once

#include "field.h"
#include "record.h"

#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dbf {

class Table;

// Strict reading, for files that come from elsewhere (the fund's files, a backup): a careless export or
// a bad sector must not become data. The ordinary reads stay lenient (a number that is no number reads
// as 0, a date that is no date as none); what crosses in is checked with these first.

// What is wrong with a field's bytes, in Hungarian; empty when they hold a value dBase writes for the
// field's type: blanks (or NULs) for an empty value; for N and F a number whose digits fit the field's
// width and decimals; for D a real date YYYYMMDD; for L one of the dBase letters. Character, memo and
// other fields pass as they are.
QString valueProblem(std::string_view raw, const FieldDef& field);

// Checks `fields` (every field when empty) of a row; throws dbf::Error naming `fileName`, the row and
// the field of the first wrong value.
void checkRow(const RecordView& row, uint32_t recno, const QString& fileName, const std::vector<int>& fields = {});

// The same for every row of the table that is not deleted.
void checkValues(const Table& table, const QString& fileName, const std::vector<int>& fields = {});

} // namespace dbf
