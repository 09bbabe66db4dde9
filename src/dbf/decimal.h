#pragma once

#include <string>

namespace dbf {

// `value` as text with exactly `decimals` places (no point for 0), rounded half away from zero on its
// decimal value: the shortest digits that read back as the same double are rounded, not the binary
// fraction, so 2.5 gives 3, 0.25 gives 0.3 and 1000.05 gives 1000.1. A value that rounds to zero has no
// sign. Infinite and NaN values give an empty text. One routine for every number the engine writes.
std::string roundDecimal(double value, int decimals);

} // namespace dbf
