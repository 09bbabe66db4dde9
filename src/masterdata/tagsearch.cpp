/*
 * Finds the first row, in a tag's order, whose key begins with the typed text regardless of case.
 * It builds one level per character: each level holds the code page 852 case variants of the
 * prefix, together with the first row seekFirst() gives for each. The levels belong to one table,
 * tag and table version. Whenever any of these differs, restart() clears the remembered text, so
 * every level is rebuilt from the first character.
 */
#include "tagsearch.h"

#include "dbf/codepage852.h"
#include "dbf/collation.h"
#include "dbf/table.h"

namespace masterdata {

void TagSearch::restart(const dbf::Table& table, const QString& tag) {
    m_table = &table;
    m_tag = tag;
    m_version = table.version();
    m_text.clear();
}

uint32_t TagSearch::find(const dbf::Table& table, const QString& tag, QStringView text) {
    // Trailing blanks are dropped, so "AB " searches like "AB".
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    // The table is compared by identity, alongside its version and the tag.
    if (m_table != &table || m_version != table.version() || m_tag != tag)
        restart(table, tag);
    // The levels of the common beginning are still good.
    qsizetype kept = 0;
    // kept is the length of the common prefix. For example, after "KOV", typing "KOS" keeps two
    // levels and recomputes only the third.
    while (kept < text.size() && kept < m_text.size() && text[kept] == m_text[kept])
        ++kept;
    m_text.resize(kept);
    // m_level only grows; levels beyond m_text's length are left stale and are ignored because
    // m_text marks which levels are valid.
    if (m_level.size() < size_t(text.size()))
        m_level.resize(size_t(text.size()));
    for (qsizetype i = kept; i < text.size(); ++i) {
        std::vector<Variant>& level = m_level[size_t(i)];
        level.clear();
        const unsigned char upper = dbf::cp852::fromUnicode(text[i].toUpper());
        const unsigned char lower = dbf::cp852::fromUnicode(text[i].toLower());
        const unsigned char cases[] = {upper, lower};
        // When both cases encode to the same byte, as with a digit, only one variant is tried.
        const int count = lower == upper ? 1 : 2;
        const auto extend = [&](const std::string& stem) {
            for (int c = 0; c < count; ++c) {
                Variant v{stem, 0};
                v.bytes.push_back(char(cases[c]));
                // seekFirst() returns 0 when no visible key starts with these bytes, and such a
                // variant is dropped. This pruning keeps a level well below its bound of two
                // variants per surviving stem.
                v.first = table.seekFirst(tag, v.bytes);
                if (v.first != 0)
                    level.push_back(std::move(v));
            }
        };
        if (i == 0)
            extend(std::string());
        else
            for (const Variant& stem : m_level[size_t(i - 1)])
                extend(stem.bytes);
        m_text.append(text[i]);
        // Stopping leaves m_text shorter than the text, which the check below treats as no match.
        // The next call then retries from the failed character.
        if (level.empty())
            break; // nothing longer can match either
    }
    if (text.isEmpty() || m_text.size() < text.size() || m_level[size_t(text.size() - 1)].empty())
        return 0;
    // Each variant's rows lie together, in the order of the variants' weights: the lowest one's first row
    // is the first match shown.
    const Variant* best = nullptr;
    for (const Variant& v : m_level[size_t(text.size() - 1)]) {
        // The variant that sorts lowest in the key collation holds the earliest rows, so its first
        // row is the one returned.
        if (!best || dbf::collation::compareKeys(v.bytes, best->bytes) < 0)
            best = &v;
    }
    return best->first;
}

} // namespace masterdata
