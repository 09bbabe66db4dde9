#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>
#include <vector>

namespace dbf {
class Table;
}

namespace masterdata {

// The grids' incremental search through a character tag whose key begins with the searched field:
// the first row, in the tag's order, whose key starts with the typed text ignoring case.
//
// The matches are the keys that start with one of the text's case variants, and each variant's keys lie
// together in the tag; a variant that no visible row starts with is not followed further. The variants
// found for each length of the text are kept, so that a keystroke that adds or removes a character only
// looks up the new character's variants while the table, its order and its filter stay as they were.
class TagSearch {
public:
    // The record number of the first visible match; 0 when no row matches. Trailing blanks of the text
    // do not count.
    uint32_t find(const dbf::Table& table, const QString& tag, QStringView text);

private:
    struct Variant {
        std::string bytes;  // code page 852, as the key holds it
        uint32_t first = 0; // its first visible row
    };
    void restart(const dbf::Table& table, const QString& tag);

    const dbf::Table* m_table = nullptr;
    QString m_tag;
    uint64_t m_version = 0;
    QString m_text;                            // the text the levels were found for
    std::vector<std::vector<Variant>> m_level; // at i: the variants of the first i+1 characters
};

} // namespace masterdata
