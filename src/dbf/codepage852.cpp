/*
 * Converts between code page 852 bytes and Unicode, and ranks bytes for Hungarian sorting.
 * Decoding reads kUpper for the bytes 0x80..0xFF. Encoding uses a reverse table built from kUpper
 * on first use. The collation weights are built once by decoding every byte and placing its base
 * letter.
 */
#include "codepage852.h"

#include <array>

namespace dbf::cp852 {

namespace {

// Unicode of the bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kUpper = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, 0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE,
    0x0179, 0x00C4, 0x0106, 0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A, 0x015B, 0x00D6,
    0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D,
    0x017E, 0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x011A, 0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE, 0x011B, 0x2518, 0x250C,
    0x2588, 0x2584, 0x0162, 0x016E, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4, 0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

// A zero entry means the code unit has no byte. Byte 0 also maps to zero, which is why encodeExact
// tests for NUL itself.
struct Reverse {
    // Unicode code units up to U+25A0 fit; anything above maps to '?'.
    std::array<unsigned char, 0x2600> table{};
    // The ASCII entries come first; the second loop fills the upper half from kUpper without
    // touching them.
    Reverse() {
        for (int i = 0; i < 128; ++i)
            table[size_t(i)] = static_cast<unsigned char>(i);
        for (int i = 0; i < 128; ++i)
            table[kUpper[size_t(i)]] = static_cast<unsigned char>(0x80 + i);
    }
};

const Reverse& reverse() {
    // Built once, on first use.
    static const Reverse r;
    return r;
}

// Weights: letters get three slots each from 0x41 on (plain and acute share slot 0; the Hungarian
// umlaut vowels ö, ő, ü, ű take slot 1, so they follow o and u); digits and ASCII punctuation keep
// their byte value; other symbols sort after the letters.
struct Weights {
    std::array<unsigned char, 256> w{};
    Weights() {
        for (int b = 0; b < 256; ++b) {
            const QChar ch = toUnicode(static_cast<unsigned char>(b));
            QChar base = ch;
            const QString decomposed = ch.decomposition();
            // The first letter of the decomposition serves as the base, so an accented a sorts
            // with 'a'. The letters tested just below have no decomposition and are given a base
            // by hand.
            if (!decomposed.isEmpty() && decomposed.at(0).isLetter())
                base = decomposed.at(0);
            if (ch == QChar(0x0141) || ch == QChar(0x0142))
                base = QLatin1Char('l');
            if (ch == QChar(0x0110) || ch == QChar(0x0111))
                base = QLatin1Char('d');
            if (ch == QChar(0x00DF))
                base = QLatin1Char('s');
            const char16_t lower = base.toLower().unicode();
            if (lower >= u'a' && lower <= u'z') {
                int slot = 0;
                const char16_t c = ch.toLower().unicode();
                if (c == 0x00F6 || c == 0x0151 || c == 0x00FC || c == 0x0171)
                    slot = 1;
                else if (c != lower && c != 0x00E1 && c != 0x00E9 && c != 0x00ED && c != 0x00F3 && c != 0x00FA)
                    slot = 2; // letters of other languages after the Hungarian ones
                // Letters fill 0x41..0x8E in three slots per base letter: plain 'b' gets 0x41 + 3
                // + 0 = 0x44; plain 'o' gets 0x6B, and the slot-1 'o' vowels get 0x6C.
                w[size_t(b)] = static_cast<unsigned char>(0x41 + 3 * (lower - u'a') + slot);
            } else if (b < 0x41) {
                w[size_t(b)] = static_cast<unsigned char>(b);
            } else if (b < 0x80) {
                // Non-letters from 0x41 to 0x7F land in 0x90..0xCF; '[' (0x5B) gets 0x90 + 0x1B =
                // 0xAB.
                w[size_t(b)] = static_cast<unsigned char>(0x90 + (b & 0x3F)); // [\]^_` {|}~ DEL
            } else {
                // The mask keeps only some bits, so several upper bytes can share a weight within
                // 0xD0..0xFF.
                w[size_t(b)] = static_cast<unsigned char>(0xD0 + (b & 0x2F));
            }
        }
    }
};

} // namespace

QChar toUnicode(unsigned char byte) {
    if (byte < 0x80)
        return QChar(char16_t(byte));
    return QChar(kUpper[byte - 0x80]);
}

namespace {

// 0 for characters outside the code page.
unsigned char byteOf(char16_t u) {
    if (u < 0x80)
        return static_cast<unsigned char>(u);
    // Latin-1 lookalikes are redirected to the code page letters before the table lookup.
    switch (u) {
    case 0x00F5: // õ
        u = 0x0151;
        break;
    case 0x00FB: // û
        u = 0x0171;
        break;
    case 0x00D5: // Õ
        u = 0x0150;
        break;
    case 0x00DB: // Û
        u = 0x0170;
        break;
    default:
        break;
    }
    // Code units beyond the table get 0, the same as those inside it that have no byte.
    return u < reverse().table.size() ? reverse().table[u] : 0;
}

} // namespace

unsigned char fromUnicode(QChar ch) {
    const char16_t u = ch.unicode();
    if (u < 0x80)
        return static_cast<unsigned char>(u);
    const unsigned char b = byteOf(u);
    // Only non-ASCII characters reach this point, so the 0 from byteOf always means unmapped.
    return b != 0 ? b : '?';
}

QString decode(std::string_view bytes) {
    // Each byte becomes exactly one QChar, so the size is fixed in advance and filled in place.
    QString out(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar* dst = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *dst++ = b < 0x80 ? QChar(char16_t(b)) : QChar(kUpper[b - 0x80]);
    }
    return out;
}

std::string encode(QStringView text) {
    std::string out;
    // Each character takes exactly one byte, so the output length equals the input length.
    out.resize(size_t(text.size()));
    size_t i = 0;
    for (const QChar ch : text)
        out[i++] = static_cast<char>(fromUnicode(ch));
    return out;
}

bool encodeExact(QStringView text, std::string& out, QChar* unmappable) {
    out.resize(size_t(text.size()));
    size_t i = 0;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // NUL is stored as byte 0 directly, because byteOf's 0 cannot tell NUL apart from an
        // unmapped character.
        const unsigned char b = u == 0 ? 0 : byteOf(u);
        if (b == 0 && u != 0) {
            if (unmappable)
                *unmappable = ch;
            // `out` is left sized to the text, with only the characters before the failure filled
            // in.
            return false;
        }
        out[i++] = static_cast<char>(b);
    }
    return true;
}

unsigned char collationWeight(unsigned char byte) {
    // The 256 weights are computed on the first call and reused afterwards.
    static const Weights weights;
    return weights.w[byte];
}

} // namespace dbf::cp852
