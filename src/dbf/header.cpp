/*
 * Reads and writes the fixed part of a dBase table: the 32-byte header and the field descriptors
 * after it. parseHeader checks the version byte, decodes counts and lengths, and turns descriptors
 * into a Schema that keeps the file's record length; buildHeader writes the 32-byte descriptor
 * layout back, ending with 0x0D. tableLevel classifies a table from three header bytes, and
 * clearIndexFlag rewrites only the production-index byte in place.
 */
#include "header.h"

#include "durable.h"
#include "error.h"
#include "oserror.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbf {

namespace {

// Header integers are little-endian; bytes go through uint8_t so values above 127 do not
// sign-extend.
uint16_t le16(const char* p) {
    return uint16_t(uint8_t(p[0]) | (uint16_t(uint8_t(p[1])) << 8));
}
uint32_t le32(const char* p) {
    return uint32_t(uint8_t(p[0])) | (uint32_t(uint8_t(p[1])) << 8) | (uint32_t(uint8_t(p[2])) << 16) |
           (uint32_t(uint8_t(p[3])) << 24);
}
void put16(char* p, uint16_t v) {
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}
void put32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

bool knownVersion(unsigned char v) {
    switch (v) {
    case 0x02: // FoxBase
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x30: // Visual FoxPro: fields read the same way
    case 0x31:
    case 0x43:
    case 0x63:
    case 0x83:
    case 0x8B:
    case 0x8C:
    case 0xCB:
    case 0xF5:
    case 0xFB:
        return true;
    default:
        return false;
    }
}

FieldType fieldType(char c) {
    switch (c) {
    case 'C':
        return FieldType::Character;
    case 'D':
        return FieldType::Date;
    case 'N':
        return FieldType::Numeric;
    case 'F':
        return FieldType::Float;
    case 'L':
        return FieldType::Logical;
    default:
        // Memo, binary and other types are carried as opaque bytes.
        return FieldType::Memo;
    }
}

} // namespace

Header parseHeader(const char* data, size_t size) {
    if (size < 32)
        throw Error(QStringLiteral("rövidebb a 32 bájtos fejlécnél"));
    Header h;
    h.version = uint8_t(data[0]);
    if (!knownVersion(h.version))
        throw Error(QStringLiteral("ismeretlen verzióbájt: 0x%1").arg(h.version, 2, 16, QChar('0')));
    const int yy = uint8_t(data[1]);
    // A year byte below 80 means 2000 plus it and any other means 1900 plus it: 5 is 2005, 99 is
    // 1999, 124 is 2024. Bad month or day bytes leave an invalid QDate instead of throwing.
    h.lastUpdate = QDate(yy < 80 ? 2000 + yy : 1900 + yy, uint8_t(data[2]), uint8_t(data[3]));
    h.recordCount = le32(data + 4);
    h.headerLength = le16(data + 8);
    h.recordLength = le16(data + 10);
    h.productionIndex = data[28] != 0;
    h.languageDriver = uint8_t(data[29]);
    if (h.headerLength < 33 || h.recordLength < 1)
        throw Error(QStringLiteral("fejléchossz %1, rekordhossz %2").arg(h.headerLength).arg(h.recordLength));

    // dBase 7 tables have a 68-byte prefix and 48-byte descriptors with 32-byte names.
    const bool level7 = h.version == 0x04 || h.version == 0x8C;
    const size_t prefix = level7 ? 68 : 32;
    const size_t descriptorSize = level7 ? 48 : 32;
    const size_t nameSize = level7 ? 32 : 11;
    const size_t typeAt = level7 ? 32 : 11;
    const size_t widthAt = level7 ? 33 : 16;
    const size_t flagAt = level7 ? 36 : 31;
    // Descriptors are read only while a whole one fits inside both the declared header length and
    // the bytes supplied, stopping early at the 0x0D terminator.
    const size_t descriptorsEnd = std::min<size_t>(h.headerLength, size);
    std::vector<FieldDef> fields;
    int computedOffset = 1;
    for (size_t pos = prefix; pos + descriptorSize <= descriptorsEnd; pos += descriptorSize) {
        if (data[pos] == 0x0D)
            break;
        const char* d = data + pos;
        FieldDef f;
        size_t nameLength = 0;
        // A name ends at its first NUL or at the name field's size, whichever comes first.
        while (nameLength < nameSize && d[nameLength] != '\0')
            ++nameLength;
        f.name = QString::fromLatin1(d, qsizetype(nameLength)).trimmed().toUpper();
        f.type = fieldType(d[typeAt]);
        f.width = uint8_t(d[widthAt]);
        f.decimals = uint8_t(d[widthAt + 1]);
        if (f.type == FieldType::Character && d[typeAt] == 'C') {
            // Clipper and FoxPro keep character widths above 255 in the decimals byte.
            if (f.decimals != 0 && h.recordLength >= computedOffset + f.width + 256 * f.decimals) {
                f.width += 256 * f.decimals;
                f.decimals = 0;
            }
        }
        f.indexed = d[flagAt] != 0;
        // Offsets come from the running sum of widths, not from the descriptor; a zero-width field
        // adds nothing to the sum and is dropped.
        f.offset = computedOffset;
        computedOffset += f.width;
        if (f.width == 0)
            continue;
        fields.push_back(f);
    }
    if (fields.empty())
        throw Error(QStringLiteral("nincsenek mezőleírások"));
    // Fields that run past the record length cannot be read; keep the ones that fit.
    while (!fields.empty() && fields.back().offset + fields.back().width > h.recordLength)
        fields.pop_back();
    if (fields.empty())
        throw Error(QStringLiteral("a rekordhossz (%1) rövidebb, mint az első mezője").arg(h.recordLength));
    h.schema = Schema(std::move(fields), h.recordLength);
    return h;
}

std::string buildHeader(const Header& header) {
    const auto& fields = header.schema.fields();
    // The header length is 32 plus 32 per field plus the terminator; three fields give 129.
    const size_t length = 32 + 32 * fields.size() + 1;
    std::string out(length, '\0');
    char* p = out.data();
    p[0] = char(header.version);
    const QDate d = header.lastUpdate.isValid() ? header.lastUpdate : QDate::currentDate();
    // dBase stores years since 1900 in one byte.
    p[1] = char(std::min(255, std::max(0, d.year() - 1900)));
    p[2] = char(d.month());
    p[3] = char(d.day());
    put32(p + 4, header.recordCount);
    put16(p + 8, uint16_t(length));
    put16(p + 10, uint16_t(header.schema.recordLength()));
    p[28] = char(header.productionIndex ? 1 : 0);
    p[29] = char(header.languageDriver);
    for (size_t i = 0; i < fields.size(); ++i) {
        char* dsc = p + 32 + 32 * i;
        const FieldDef& f = fields[i];
        // Names are upper-cased and cut to 10 bytes; the zero-filled buffer supplies the NUL
        // padding after them.
        const QByteArray name = f.name.toUpper().toLatin1().left(10);
        std::memcpy(dsc, name.constData(), size_t(name.size()));
        dsc[11] = char(f.type);
        dsc[16] = char(f.width & 0xFF);
        dsc[17] = char(f.decimals);
        dsc[31] = char(f.indexed ? 1 : 0);
    }
    p[length - 1] = 0x0D;
    return out;
}

// Level 7 for the versions parseHeader reads with the long descriptor layout; level 4 for 0x03,
// 0x83 and 0x8B with a language driver or production index; otherwise 3, such as 0x03 with driver
// 0 and no index.
int tableLevel(unsigned char version, unsigned char languageDriver, bool productionIndex) {
    if (version == 0x04 || version == 0x8C)
        return 7;
    if ((version == 0x03 || version == 0x83 || version == 0x8B) && (languageDriver != 0 || productionIndex))
        return 4;
    return 3;
}

int tableLevel(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("A(z) %1 állomány nem nyitható meg: %2").arg(path, osErrorText(errno)));
    const QByteArray head = f.read(32);
    if (head.size() < 32)
        throw Error(QStringLiteral("A(z) %1 nem dBase tábla").arg(path));
    return tableLevel(uint8_t(head[0]), uint8_t(head[29]), head[28] != 0);
}

void writeHeaderOnly(const QString& path, const std::vector<FieldDef>& fields, unsigned char version,
                     unsigned char languageDriver) {
    Header h;
    h.version = version;
    h.languageDriver = languageDriver;
    h.schema = Schema(fields);
    h.lastUpdate = QDate::currentDate();
    std::string bytes = buildHeader(h);
    // The 0x1A byte goes right after the header terminator, with no record bytes between them.
    bytes.push_back(char(0x1A));
    durable::writeFile(path, bytes.data(), bytes.size());
}

void clearIndexFlag(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw Error(QStringLiteral("A(z) %1 állomány nem nyitható meg: %2").arg(path, osErrorText(errno)));
    try {
        char flag = 0;
        struct stat st {};
        // A file shorter than 32 bytes, or one whose byte 28 cannot be read, is rejected without
        // writing.
        if (::fstat(fd, &st) != 0 || st.st_size < 32 || ::pread(fd, &flag, 1, 28) != 1)
            throw Error(QStringLiteral("A(z) %1 nem dBase tábla").arg(path));
        // Byte 28 is the production-index flag parseHeader reads; it is written and synced only
        // when set, so an already clear file is left untouched.
        if (flag != 0) {
            const char zero = 0;
            durable::writeAt(fd, &zero, 1, 28, path);
            durable::sync(fd, path);
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

} // namespace dbf
