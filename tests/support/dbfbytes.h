#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

namespace testsupport {

// Builds dBase files byte by byte, the way other writers lay them out, for reader tests.
struct RawField {
    std::string name;
    char type;
    int width;
    int decimals = 0;
};

struct RawDbf {
    unsigned char version = 0x03;
    unsigned char languageDriver = 0;
    bool productionIndex = false;
    int headerPadding = 0;  // extra bytes after the 0x0D (FoxPro's backlink area and the like)
    bool terminator = true; // the 0x0D after the descriptors
    bool eofByte = true;    // the 0x1A after the rows
    int declaredCount = -1; // header record count; -1: the number of rows
    std::vector<RawField> fields;
    std::vector<std::string> rows; // each the record bytes after the deletion flag, or with it when
                                   // starting with ' ' or '*' and as long as the record
    int recordLength() const;
    QByteArray bytes() const;
};

} // namespace testsupport

namespace testsupport {

// Ways a table file comes damaged (cut in transit, a header that lies), for the readers' refusal tests.
enum class Damage {
    CutInsideARow,     // the end-of-file byte and half of the last row gone, the count as it was
    CountAboveTheRows, // the last row and the end-of-file byte gone, the count as it was
    HeaderLengthLies,  // the header length 8 bytes too large
};
void damageTable(const QString& path, Damage how);

// Overwrites one field of one row (1-based) of a level 3/4 table file with `bytes`, right-aligned in
// blanks when shorter: what a bad sector or a careless export leaves where a writer would check it.
void spoilField(const QString& path, int recno, const char* field, const QByteArray& bytes);

} // namespace testsupport
