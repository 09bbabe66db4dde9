#pragma once

#include "expression.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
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

// What the writer records about the table in the file header (bytes 48-66, which dBase leaves unused),
// so that a reader can tell whether the index belongs to the table file as it is now: the engine keeps
// the index current with every change, so another program's change shows as a count, a length or a
// header date the stamp does not hold.
struct Stamp {
    uint32_t recordCount = 0;
    uint64_t tableSize = 0; // bytes of the .dbf
    uint32_t tableDate = 0; // the .dbf header's date bytes 1-3 (year - 1900, month, day), byte 1 highest
    bool operator==(const Stamp&) const = default;
};

struct FileOptions {
    QString tableName;                   // base name of the .dbf without extension
    unsigned char languageDriver = 0x22; // the table's language driver byte ("dBase HUN cp852")
    std::optional<Stamp> stamp;
};

// Writes the stamp into a file header's first page.
void putStamp(char* header, const Stamp& stamp);

// The table name as the file header stores it: upper-case ASCII, at most 16 bytes.
QString storedTableName(const QString& tableName);

// Writes the whole file anew: a temporary beside it, flushed, then renamed over the old one, all through
// dbf::durable. Throws dbf::Error on I/O failure or invalid tags; the old file then stays as it was.
void write(const QString& path, const FileOptions& options, const std::vector<TagData>& tags);
void write(const QString& path, const QString& tableName, const std::vector<TagData>& tags);
// The same file written and flushed beside `path` as `path` + ".tmp", not renamed: for a caller that
// renames it once the table it belongs to is in place. Returns the temporary file's path.
QString writeBeside(const QString& path, const FileOptions& options, const std::vector<TagData>& tags);

// An .mdx opened for reading. The file header and the tag headers are read and checked at once; a tag's
// B-tree is read only when its entries are asked for. Every check failure is a dbf::Error.
class Reader {
public:
    explicit Reader(const QString& path);
    Reader(const char* data, size_t size); // bytes the caller keeps alive
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    const std::vector<TagDefinition>& tags() const;
    QString tableName() const;            // as stored, upper-case
    unsigned char languageDriver() const; // file header byte 31
    std::optional<Stamp> stamp() const;   // none in files other writers made

    // One tag's whole entries in stored order.
    // One tag's B-tree level by level, for changing it in place (see LiveIndex). Throws dbf::Error when
    // the tree cannot be held so: leaves at different depths, a block size other than 1024 bytes.
    struct Shape {
        uint32_t headerPage = 0;
        uint32_t keyLength = 0;
        uint32_t itemLength = 0;
        uint32_t keysPerNode = 0;
        // Branch levels from the leaves' parents up to the root: each node's page and child count.
        std::vector<std::vector<std::pair<uint32_t, uint32_t>>> branches;
        std::vector<uint32_t> leafPages;
        std::vector<std::vector<uint32_t>> leaves; // record numbers of each leaf, left to right
        std::vector<uint32_t> order() const;       // the leaves' record numbers one after another
    };
    Shape shape(size_t tag) const;
    // The file's pages read so far go back to the page cache (they are read again when needed).
    void releasePages() const;
    uint32_t pageCount() const; // file header bytes 32-35
    std::vector<TagData::Entry> entries(size_t tag) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Reads the tag names and expressions. Throws dbf::Error for a file that is not a readable .mdx.
std::vector<TagDefinition> readTags(const QString& path);
std::vector<TagDefinition> readTags(const char* data, size_t size);

// Reads every tag's entries in stored order, following the B-tree leaves (used by tests).
std::vector<TagData> readAll(const QString& path);

// dBase numeric key encoding (12 bytes, BCD) and its inverse.
std::string encodeBcd(double value);
double decodeBcd(const char* bytes12);

} // namespace dbf::mdx
