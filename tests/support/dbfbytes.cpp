/*
 * Builds and alters dBase table bytes for reader tests. RawDbf::bytes lays out a 32-byte header, a
 * 32-byte descriptor per field, an optional 0x0D terminator and padding, then the rows and an
 * optional 0x1A, each RawDbf setting feeding its own byte range. damageTable and spoilField open
 * an existing file instead. They take the header and record lengths from bytes 8-11, change the
 * bytes in memory and write them back.
 */
#include "dbfbytes.h"

#include <QFile>
#include <stdexcept>

namespace testsupport {

int RawDbf::recordLength() const {
    // One byte for the deletion flag plus each field's width; fields of width 4 and 40 give 45.
    int len = 1;
    for (const auto& f : fields)
        len += f.width;
    return len;
}

QByteArray RawDbf::bytes() const {
    const int recLen = recordLength();
    // Two fields with the terminator and no padding give 32 + 64 + 1 = 97.
    const int headerLength = 32 + 32 * int(fields.size()) + (terminator ? 1 : 0) + headerPadding;
    QByteArray out(headerLength, '\0');
    out[0] = char(version);
    out[1] = char(124);
    out[2] = char(3);
    out[3] = char(15);
    // The count is stored little-endian in bytes 4-7, like the 16-bit header and record lengths
    // below; declaredCount lets a test make it disagree with the rows.
    const int count = declaredCount >= 0 ? declaredCount : int(rows.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = char((count >> (8 * i)) & 0xFF);
    out[8] = char(headerLength & 0xFF);
    out[9] = char(headerLength >> 8);
    out[10] = char(recLen & 0xFF);
    out[11] = char(recLen >> 8);
    out[28] = char(productionIndex ? 1 : 0);
    out[29] = char(languageDriver);
    for (size_t i = 0; i < fields.size(); ++i) {
        char* d = out.data() + 32 + 32 * i;
        // Names are cut to 10 bytes, so byte 10 of each descriptor stays zero.
        for (size_t c = 0; c < fields[i].name.size() && c < 10; ++c)
            d[c] = fields[i].name[c];
        d[11] = fields[i].type;
        d[16] = char(fields[i].width);
        d[17] = char(fields[i].decimals);
    }
    if (terminator)
        out[32 + 32 * int(fields.size())] = 0x0D;
    for (const auto& r : rows) {
        std::string rec = r;
        // A row counts as carrying its own flag only when it is exactly the record length and
        // starts with ' ' or '*'; otherwise a blank flag is prefixed, so a 44-byte row for a
        // 45-byte record becomes ' ' plus the row.
        if (int(rec.size()) != recLen || (rec[0] != ' ' && rec[0] != '*'))
            rec = " " + rec;
        // Short rows are padded with blanks and long ones cut to the record length.
        rec.resize(size_t(recLen), ' ');
        out.append(rec.data(), qsizetype(rec.size()));
    }
    if (eofByte)
        out.append(char(0x1A));
    return out;
}

} // namespace testsupport

namespace testsupport {

void damageTable(const QString& path, Damage how) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open " + path.toStdString());
    QByteArray bytes = f.readAll();
    const int headerLength = uchar(bytes[8]) | uchar(bytes[9]) << 8;
    const int recordLength = uchar(bytes[10]) | uchar(bytes[11]) << 8;
    // At least one whole record after the header is required.
    if (bytes.size() < headerLength + recordLength)
        throw std::runtime_error("no row to damage in " + path.toStdString());
    switch (how) {
    case Damage::CutInsideARow:
        // For a 45-byte record, 23 bytes go: the trailing byte plus 22 bytes of the last row.
        bytes.chop(1 + recordLength / 2);
        break;
    case Damage::CountAboveTheRows:
        // The last row and the one byte after it go, while the header count is left as it was.
        bytes.chop(1 + recordLength);
        break;
    case Damage::HeaderLengthLies:
        bytes[8] = char((headerLength + 8) & 0xFF);
        bytes[9] = char((headerLength + 8) >> 8);
        break;
    }
    // The file is truncated first because the damaged bytes may be shorter than the file.
    f.resize(0);
    f.seek(0);
    f.write(bytes);
}

void spoilField(const QString& path, int recno, const char* field, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open " + path.toStdString());
    QByteArray all = f.readAll();
    const int headerLength = uchar(all[8]) | uchar(all[9]) << 8;
    const int recordLength = uchar(all[10]) | uchar(all[11]) << 8;
    int offset = 1;
    // The loop walks the descriptors up to the 0x0D or the header's end, summing widths to find
    // the field's offset; offsets start at 1, after the flag byte.
    for (int d = 32; d + 32 <= headerLength && all[d] != '\x0D'; d += 32) {
        const int width = uchar(all[d + 16]);
        // The 11-byte name area is compared case-insensitively, up to its zero byte.
        if (qstricmp(all.mid(d, 11).constData(), field) == 0) {
            if (bytes.size() > width)
                throw std::runtime_error(std::string("too long for ") + field);
            // With width 5, the bytes "12" become "   12".
            const QByteArray value = QByteArray(width - bytes.size(), ' ') + bytes;
            // The row starts at headerLength + (recno - 1) * recordLength; the value has exactly
            // the field's width, so the file keeps its size.
            all.replace(headerLength + (recno - 1) * recordLength + offset, width, value);
            f.seek(0);
            f.write(all);
            return;
        }
        offset += width;
    }
    throw std::runtime_error(std::string("no field ") + field + " in " + path.toStdString());
}

} // namespace testsupport
