#include "dbfbytes.h"

namespace testsupport {

int RawDbf::recordLength() const {
    int len = 1;
    for (const auto& f : fields)
        len += f.width;
    return len;
}

QByteArray RawDbf::bytes() const {
    const int recLen = recordLength();
    const int headerLength = 32 + 32 * int(fields.size()) + (terminator ? 1 : 0) + headerPadding;
    QByteArray out(headerLength, '\0');
    out[0] = char(version);
    out[1] = char(124);
    out[2] = char(3);
    out[3] = char(15);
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
        if (int(rec.size()) != recLen || (rec[0] != ' ' && rec[0] != '*'))
            rec = " " + rec;
        rec.resize(size_t(recLen), ' ');
        out.append(rec.data(), qsizetype(rec.size()));
    }
    if (eofByte)
        out.append(char(0x1A));
    return out;
}

} // namespace testsupport
