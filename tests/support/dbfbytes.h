#pragma once

#include <QByteArray>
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
