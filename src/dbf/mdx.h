#pragma once

#include "expression.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

// dBase IV production index files (.mdx): 512-byte header, tag table, one header block and B-tree pages
// per tag, in 1024-byte blocks.
namespace dbf::mdx {

struct TagDefinition {
    QString name;       // at most 10 characters, stored upper-case
    QString expression; // the dBase key expression as written
    KeyType keyType = KeyType::Character;
    int keyLength = 0; // bytes: the character key length; 12 for numeric (BCD), 8 for date keys
};

struct TagData {
    TagDefinition definition;
    // Entries in index order. For character keys `key` holds keyLength code page 852 bytes; for numeric
    // and date keys `value` holds the number (Julian day for dates) and `key` is ignored.
    struct Entry {
        std::string key;
        double value = 0;
        uint32_t recno = 0; // 1-based record number
    };
    std::vector<Entry> entries;
};

// Writes the whole file anew (atomically: a temporary beside it, then renamed). `tableName` is the
// base name of the .dbf without extension. Throws dbf::Error on I/O failure.
void write(const QString& path, const QString& tableName, const std::vector<TagData>& tags);

// Reads the tag names and expressions. Throws dbf::Error for a file that is not a readable .mdx.
std::vector<TagDefinition> readTags(const QString& path);
std::vector<TagDefinition> readTags(const char* data, size_t size);

// Reads every tag's entries in stored order, following the B-tree leaves (used by tests and by
// consistency checks).
std::vector<TagData> readAll(const QString& path);

// dBase numeric key encoding (12 bytes, BCD) and its inverse.
std::string encodeBcd(double value);
double decodeBcd(const char* bytes12);

} // namespace dbf::mdx
