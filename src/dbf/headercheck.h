#pragma once

#include "header.h"

#include <QString>
#include <string_view>

namespace dbf {

// Checks the header's lengths against its field descriptors: the descriptors (up to the 0x0D, within
// the header length) must end inside the header, and the record length must be the deletion flag plus
// the fields' widths. Returns an empty text when they agree, otherwise what disagrees (Hungarian), so
// that the table is opened for reading only and a write never lands on the descriptors.
QString headerDisagreement(std::string_view head, const Header& header);

} // namespace dbf
