/*
 * Turns a double into fixed-point text by rounding the shortest decimal digits that read back as
 * the same double, not the binary value. The carry is added by hand, and the sign is written only
 * when a nonzero digit is left.
 */
#include "decimal.h"

#include <charconv>
#include <cmath>

namespace dbf {

std::string roundDecimal(double value, int decimals) {
    if (!std::isfinite(value))
        return {};
    decimals = std::max(decimals, 0);
    // 400 chars hold any finite double in fixed notation: the largest has 309 integer digits, and
    // the shortest form of the smallest positive one is about 326 characters long.
    char text[400];
    const auto res = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::fixed);
    const std::string_view all(text, size_t(res.ptr - text));
    const size_t dot = all.find('.');
    const std::string_view whole = all.substr(0, dot);
    const std::string_view frac = dot == std::string_view::npos ? std::string_view() : all.substr(dot + 1);
    // Digits kept, with a leading 0 as room for a carry.
    std::string digits = "0";
    digits.append(whole);
    for (size_t i = 0; i < size_t(decimals); ++i)
        digits.push_back(i < frac.size() ? frac[i] : '0');
    // Example: 1000.05 at 1 place gives digits "010000", and the next fraction digit '5' turns the
    // last '0' into '1', giving "1000.1". The leading '0' stops the run of 9s, so 9.96 gives "100"
    // and then "10.0".
    if (size_t(decimals) < frac.size() && frac[size_t(decimals)] >= '5') {
        size_t i = digits.size() - 1;
        while (digits[i] == '9')
            digits[i--] = '0';
        ++digits[i];
    }
    const size_t intDigits = digits.size() - size_t(decimals);
    size_t start = 0;
    // Drops the leading zeros but keeps at least one integer digit, so 0.4 at 0 places gives "0".
    while (start + 1 < intDigits && digits[start] == '0')
        ++start;
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string out;
    out.reserve(digits.size() + 2);
    if (value < 0 && !zero)
        out.push_back('-');
    out.append(digits, start, intDigits - start);
    if (decimals > 0) {
        out.push_back('.');
        out.append(digits, intDigits, size_t(decimals));
    }
    return out;
}

} // namespace dbf
