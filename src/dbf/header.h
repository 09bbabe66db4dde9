#pragma once

#include "field.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <string>

namespace dbf {

inline constexpr unsigned char kLanguageDriverHun852 = 0x22;

struct Header {
    unsigned char version = 0x03;
    QDate lastUpdate;
    uint32_t recordCount = 0;
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;
    bool productionIndex = false;     // byte 28
    unsigned char languageDriver = 0; // byte 29
    Schema schema;
};

// Parses the header and field descriptors. Lengths come from the header, never recomputed; a descriptor
// list without 0x0D ends at the header length. Throws dbf::Error when nothing sensible can be read.
Header parseHeader(const char* data, size_t size);

// Header bytes for the schema (32-byte prefix, descriptors, 0x0D), dBase IV style.
std::string buildHeader(const Header& header);

// dBase table level: 7 for 0x04/0x8C, 4 for 0x03/0x83/0x8B with a language driver or production
// index flag, 3 otherwise.
int tableLevel(unsigned char version, unsigned char languageDriver, bool productionIndex);
int tableLevel(const QString& path); // reads the first 32 bytes; throws dbf::Error

// Writes a table file with no rows (through durable: counted and flushed).
void writeHeaderOnly(const QString& path, const std::vector<FieldDef>& fields, unsigned char version,
                     unsigned char languageDriver);

// Zeroes byte 28 (the production index flag) of a table file through durable, flushed; the language
// driver in byte 29 stays. Nothing is written when the flag is already clear.
void clearIndexFlag(const QString& path);

} // namespace dbf
