#pragma once

#include "header.h"

#include <QString>
#include <cstdint>
#include <string_view>

namespace dbf {

// Checks the header's lengths against its field descriptors: the descriptors must end with the 0x0D
// terminator, the header length must be exactly where the terminator puts it (32 + 32 per descriptor + 1;
// Visual FoxPro's 263-byte backlink area after it), and the record length must be the deletion flag plus
// the fields' widths. Returns an empty text when they agree, otherwise what disagrees (Hungarian), so
// that the table is opened for reading only and a write never lands on the descriptors or shifted rows.
QString headerDisagreement(std::string_view head, const Header& header);

// Checks the rows against the file's size: the header's count of whole rows must be in the file and no
// partial row may follow the whole ones (one end-of-file byte may). Returns what disagrees, or empty.
QString sizeDisagreement(const Header& header, uint64_t fileSize);

// Both checks in one; `head` holds the file's first bytes (at least the header when the file has it).
QString tableDisagreement(std::string_view head, const Header& header, uint64_t fileSize);

} // namespace dbf
