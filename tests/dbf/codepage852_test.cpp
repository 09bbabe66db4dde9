/*
 * Checks the static code page 852 table against the system's iconv converter for every byte from
 * 0x80 to 0xFF, in both directions. It then round-trips a Hungarian sentence through encode and
 * decode, and checks that a character outside the code page encodes as a question mark.
 */
#include "dbf/codepage852.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace {

// The system's IBM852 converter is the reference for the static table.
QString systemDecode(unsigned char byte) {
    // If the converter cannot be opened, an empty string is returned, and the upper-half test
    // reports this as a missing converter before comparing anything.
    iconv_t cd = iconv_open("UTF-16LE", "IBM852");
    if (cd == iconv_t(-1))
        return {};
    char in[1] = {char(byte)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // One input byte gives one UTF-16 code unit, so the bytes written divided by two is the
    // character count, which the table test requires to be exactly one.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out), qsizetype((sizeof out - outLeft) / 2));
}

TEST(Codepage852, UpperHalfMatchesSystemDecoderBothWays) {
    ASSERT_FALSE(systemDecode(0x80).isEmpty()) << "system IBM852 converter missing";
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QString expected = systemDecode(uchar(b));
        ASSERT_EQ(expected.size(), 1) << b;
        EXPECT_EQ(dbf::cp852::toUnicode(uchar(b)), expected.at(0)) << "byte " << b;
        EXPECT_EQ(dbf::cp852::fromUnicode(expected.at(0)), uchar(b)) << "byte " << b;
    }
}

TEST(Codepage852, HungarianTextRoundTripsAndUnknownBecomesQuestionMark) {
    const QString text = QStringLiteral("Árvíztűrő tükörfúrógép ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP");
    const std::string bytes = dbf::cp852::encode(text);
    EXPECT_EQ(uchar(bytes[0]), 0xB5); // Á
    EXPECT_EQ(dbf::cp852::decode(bytes), text);
    EXPECT_EQ(dbf::cp852::encode(QStringLiteral("€x")), "?x"); // no euro sign in 852
}

} // namespace
