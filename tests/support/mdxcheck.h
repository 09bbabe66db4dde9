#pragma once

#include "dbf/mdx.h"
#include "dbf/table.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>

namespace testsupport {

// The stamp an index file must carry for the table file as it lies on disk: its header's record count
// and date, and its length, read here from the bytes rather than through the engine.
dbf::mdx::Stamp tableFileStamp(const QString& dbfPath);

// Empty when `mdx`, as read from disk, carries the stamp of the table file and lists, for each tag, every
// row of `table` (deleted ones too) once, by (key, record number), with the key bytes the row gives;
// otherwise what differs.
std::string indexFileDisagreement(const dbf::Table& table, const QString& mdx);
// The same for entries read before the table was opened.
std::string indexFileDisagreement(const dbf::Table& table, const std::vector<dbf::mdx::TagData>& tags);

// A new table with the fields NEV (C 100), SZAM (N 6.1) and DATUM (D), `rows` rows given by `row(i)`, and a
// tag on each field. A 100-byte key leaves 9 keys to a node, so a few hundred rows make trees of several
// levels.
std::unique_ptr<dbf::Table> createDeepTagTable(const QString& path, int rows,
                                               const std::function<std::vector<QVariant>(int)>& row);

} // namespace testsupport
