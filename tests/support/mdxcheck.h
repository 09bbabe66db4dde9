#pragma once

#include "dbf/mdx.h"
#include "dbf/table.h"

#include <QString>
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

} // namespace testsupport
