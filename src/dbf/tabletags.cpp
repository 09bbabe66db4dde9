// The tags in memory: adding and dropping them, looking keys up, and keeping each tag's order with the rows
// as they change.

#include "tableparts.h"

#include "collation.h"
#include "durable.h"
#include "error.h"
#include "index.h"
#include "mdxlive.h"

#include <QFileInfo>
#include <QtDebug>
#include <algorithm>

namespace dbf {

namespace {

// Fills in the sort key of every row for one tag.
void computeKeys(const Table& table, const KeyExpression& expression, OrderedIndex& index) {
    // Row numbers run from 1 to the record count, and key storage is reserved for all of them
    // first so that every keyOf(r) written below already has room.
    const uint32_t count = table.recordCount();
    index.reserveRecords(count);
    for (uint32_t r = 1; r <= count; ++r)
        expression.sortKey(table.record(r), index.keyOf(r));
}

// A tag is a field's own only when its expression, trimmed, is that field's name alone, in any
// case: "name" matches field NAME, but "UPPER(NAME)" or "NAME+CITY" do not.
bool isOwnTag(const FieldDef& field, const KeyExpression& expression) {
    return expression.text().trimmed().compare(field.name, Qt::CaseInsensitive) == 0;
}

} // namespace

// Gives each tag's name with its expression text, in the order the tags are held.
std::vector<TagInfo> Table::tags() const {
    std::vector<TagInfo> out;
    for (const auto& t : m_tags)
        out.push_back({t.name, t.expression->text()});
    return out;
}

// Expressions are compared trimmed and case-insensitively, and the first matching tag wins; an
// empty name means no tag uses this expression.
QString Table::tagOn(const QString& expression) const {
    for (const auto& t : m_tags) {
        if (t.expression->text().trimmed().compare(expression.trimmed(), Qt::CaseInsensitive) == 0)
            return t.name;
    }
    return {};
}

void Table::addTag(const QString& name, const QString& expression) {
    addTags({{name, expression}});
}

// Names are trimmed and upper-cased and must be 1 to 10 characters long. A name already present
// replaces that tag in its place, and new names are appended. The production flag, the field flags
// and the index file are then written.
void Table::addTags(const std::vector<TagInfo>& defs) {
    ready();
    requireWritable();
    if (defs.empty())
        return;
    // Every tag is built before any is installed, so a bad expression changes nothing.
    std::vector<Tag> built;
    for (const TagInfo& def : defs) {
        const QString upper = def.name.trimmed().toUpper();
        if (upper.isEmpty() || upper.size() > 10)
            throw Error(QStringLiteral("Hibás indexnév a(z) %1 táblán: „%2”").arg(m_path, def.name));
        Tag tag;
        tag.name = upper;
        try {
            tag.expression = std::make_unique<KeyExpression>(def.expression, schema());
        } catch (const Error& e) {
            throw Error(
                QStringLiteral("A(z) %1 tábla %2 indexe nem készíthető el: %3").arg(m_path, upper, e.message()));
        }
        tag.index = std::make_unique<OrderedIndex>(tag.expression->sortKeyLength());
        computeKeys(*this, *tag.expression, *tag.index);
        tag.index->build(recordCount());
        built.push_back(std::move(tag));
    }
    // The active tag is remembered by name before any tag is moved or replaced, and it is selected
    // again by that name once all of them are in place.
    const QString active = activeTag();
    for (Tag& tag : built) {
        auto existing = std::find_if(m_tags.begin(), m_tags.end(), [&](const Tag& t) { return t.name == tag.name; });
        if (existing != m_tags.end())
            *existing = std::move(tag);
        else
            m_tags.push_back(std::move(tag));
    }
    if (!active.isEmpty())
        setActiveTag(active);
    setIndexFlags();
    writeMdx();
    ++m_version;
}

// A tag counts as missing when its name is absent or its expression differs, trimmed and ignoring
// case. So a tag whose expression changed is rebuilt under the same name. The result is true only
// when something was built.
bool Table::ensureTags(const std::vector<TagInfo>& defs) {
    std::vector<TagInfo> missing;
    for (const TagInfo& def : defs) {
        const KeyExpression* have = tagExpression(def.name);
        if (!have || have->text().trimmed().compare(def.expression.trimmed(), Qt::CaseInsensitive) != 0)
            missing.push_back(def);
    }
    if (missing.empty())
        return false;
    QStringList names;
    for (const TagInfo& def : missing)
        names.append(def.name);
    qInfo("%s: tags %s built from the rows", qPrintable(QFileInfo(mdxPath()).fileName()), qPrintable(names.join(u',')));
    addTags(missing);
    return true;
}

// Clears the tags, the active tag and the live index, resets the header and field flags, then
// removes the index file.
void Table::dropAllTags() {
    ready();
    requireWritable();
    m_tags.clear();
    m_activeTag = -1;
    m_live.reset();
    setIndexFlags();
    durable::remove(mdxPath());
    m_tagsDirty = false;
    ++m_version;
}

// Byte 28 says the table has a production index; a field's descriptor byte 31 says that a tag of its own
// (keyed on that field alone) is in it, as dBase IV sets them.
void Table::setIndexFlags() {
    const bool on = !m_tags.empty();
    // The header is written only when the flag changes, or when tags exist and no language driver
    // is set yet; the two bytes at offset 28 carry the flag and then the driver.
    if (m_header.productionIndex != on || (on && m_header.languageDriver == 0)) {
        m_header.productionIndex = on;
        if (on && m_header.languageDriver == 0)
            m_header.languageDriver = kLanguageDriverHun852;
        const char b[2] = {char(on ? 1 : 0), char(m_header.languageDriver)};
        fileWrite(b, 2, 28);
    }
    const bool level7 = m_header.version == 0x04 || m_header.version == 0x8C;
    const size_t prefix = level7 ? 68 : 32;
    const size_t size = level7 ? 48 : 32;
    const size_t flagAt = level7 ? 36 : 31;
    auto& fields = m_header.schema.fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        FieldDef& f = fields[i];
        const bool own =
            std::any_of(m_tags.begin(), m_tags.end(), [&](const Tag& t) { return isOwnTag(f, *t.expression); });
        if (f.indexed == own)
            continue;
        f.indexed = own;
        // For example, field 2 in a non-level7 header is at 32 + 2*32 + 31 = 127. The offset is
        // checked against headerLength, so a flag is never written past the header into the rows.
        const size_t at = prefix + i * size + flagAt;
        const char flag = own ? 1 : 0;
        if (at < m_header.headerLength)
            fileWrite(&flag, 1, off_t(at));
    }
}

const KeyExpression* Table::tagExpression(const QString& name) const {
    for (const auto& t : m_tags) {
        if (t.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return t.expression.get();
    }
    return nullptr;
}

// The name is trimmed and matched case-insensitively; this throws nothing and returns null when no
// tag has that name.
const Table::Tag* Table::findTag(const QString& name) const {
    ready();
    const QString wanted = name.trimmed();
    const Tag* tag = nullptr;
    for (const auto& t : m_tags) {
        if (t.name.compare(wanted, Qt::CaseInsensitive) == 0)
            tag = &t;
    }
    return tag;
}

uint32_t Table::seekFirst(const QString& tagName, std::string_view keyPrefix) const {
    const Tag* tag = findTag(tagName);
    if (!tag)
        throw Error(QStringLiteral("A(z) %1 táblán nincs %2 nevű index").arg(m_path, tagName));
    if (tag->expression->type() != KeyType::Character) {
        // Non-character keys take the exact-match path of seekAll, which already leaves out
        // deleted rows; this then keeps the first row that is also visible.
        for (const uint32_t r : seekAll(tagName, std::string(keyPrefix))) {
            if (visible(r))
                return r;
        }
        return 0;
    }
    // Character keys are held as collation weights; the prefix is compared as weights too. Keys are short,
    // so the weights fit on the stack and a keystroke's seek allocates nothing.
    const OrderedIndex& index = *tag->index;
    char weights[256];
    // For example, the prefix "AB" on a 10-byte key gives length 2, and only those two weights are
    // compared below. An empty prefix gives length 0, which every key matches.
    const size_t length = std::min({keyPrefix.size(), size_t(index.keyLength()), sizeof weights});
    for (size_t i = 0; i < length; ++i)
        weights[i] = char(collation::weight(uint8_t(keyPrefix[i])));
    OrderedIndex::Pos pos;
    if (!index.lowerBoundPrefix(weights, length, pos))
        return 0;
    // Walks forward in key order from the first candidate and stops at the first key whose leading
    // weights differ. It returns 0 when no visible row shares the prefix.
    do {
        const uint32_t r = index.at(pos);
        if (std::memcmp(index.keyOf(r), weights, length) != 0)
            break;
        if (visible(r))
            return r;
    } while (index.next(pos));
    return 0;
}

std::vector<uint32_t> Table::seekAll(const QString& tagName, const std::string& keyPrefix) const {
    const Tag* tag = findTag(tagName);
    if (!tag)
        throw Error(QStringLiteral("A(z) %1 táblán nincs %2 nevű index").arg(m_path, tagName));
    std::vector<uint32_t> out;
    const KeyExpression& expr = *tag->expression;
    const OrderedIndex& index = *tag->index;
    const size_t keyLen = size_t(expr.length());
    if (expr.type() != KeyType::Character) {
        // Numeric and date keys: the prefix is the whole 8-byte key.
        std::string probe = keyPrefix;
        // A shorter prefix is padded with NULs and a longer one is cut to 8 bytes, so only rows
        // whose whole key equals the probe are returned.
        probe.resize(8, '\0');
        OrderedIndex::Pos pos;
        if (!index.lowerBound(probe.data(), 0, pos))
            return out;
        do {
            const uint32_t r = index.at(pos);
            if (std::memcmp(index.keyOf(r), probe.data(), 8) != 0)
                break;
            if (!record(r).deleted())
                out.push_back(r);
        } while (index.next(pos));
        return out;
    }
    // Only the first plen weights are compared. With an empty prefix plen is 0, and every
    // non-deleted row from the lower bound onward is returned.
    const size_t plen = std::min(keyPrefix.size(), keyLen);
    std::string probe(size_t(index.keyLength()), '\0');
    for (size_t i = 0; i < plen; ++i)
        probe[i] = char(collation::weight(uint8_t(keyPrefix[i])));
    OrderedIndex::Pos pos;
    if (!index.lowerBound(probe.data(), 0, pos))
        return out;
    do {
        const uint32_t r = index.at(pos);
        const char* k = index.keyOf(r);
        if (std::memcmp(k, probe.data(), plen) != 0)
            break;
        if (!record(r).deleted())
            out.push_back(r);
    } while (index.next(pos));
    return out;
}

// Walks the tag in key order and groups neighbours with identical keys into runs. Deleted rows are
// then taken out of each run, and a run is kept only if at least two rows remain. For example,
// with keys A,A,B,B,B where the second B is deleted, the runs are the two A rows and the two
// remaining B rows.
Table::Repeats Table::repeatedKeys(const QString& tagName) const {
    const Tag* tag = findTag(tagName);
    if (!tag)
        throw Error(QStringLiteral("A(z) %1 táblán nincs %2 nevű index").arg(m_path, tagName));
    const OrderedIndex& index = *tag->index;
    const size_t length = size_t(index.keyLength());
    // A character key holds one weight a byte, and only the NUL byte weighs nothing.
    const bool character = tag->expression->type() == KeyType::Character;
    const char nul = char(collation::weight(0));
    Repeats out;
    std::vector<uint32_t> run;
    const auto endRun = [&] {
        std::erase_if(run, [this](uint32_t r) { return record(r).deleted(); });
        if (run.size() > 1)
            out.runs.push_back(run);
        run.clear();
    };
    // Zero means no row has been seen yet, since row numbers start at 1.
    uint32_t previous = 0;
    index.forEach([&](uint32_t r) {
        const char* key = index.keyOf(r);
        if (character && !out.nulInKeys && std::memchr(key, nul, length))
            out.nulInKeys = true;
        if (previous && std::memcmp(index.keyOf(previous), key, length) == 0) {
            if (run.empty())
                run.push_back(previous);
            run.push_back(r);
        } else if (!run.empty()) {
            endRun();
        }
        previous = r;
    });
    endRun();
    return out;
}

// Recomputes every key from the current rows and sorts each tag again; the live index is not told.
void Table::rebuildIndexes() {
    ready();
    for (auto& t : m_tags) {
        computeKeys(*this, *t.expression, *t.index);
        t.index->build(recordCount());
    }
}

void Table::indexInsert(uint32_t recno) {
    ready();
    for (size_t i = 0; i < m_tags.size(); ++i) {
        Tag& t = m_tags[i];
        // Grows key storage to cover recno before keyOf(recno) is written, since an appended row
        // lies past the storage reserved so far.
        t.index->reserveRecords(recno);
        t.expression->sortKey(record(recno), t.index->keyOf(recno));
        t.index->insert(recno);
        liveChange(i, recno, true);
    }
}

void Table::indexAppended(uint32_t before) {
    ready();
    const uint32_t after = recordCount();
    // Many rows at once: sorting anew is cheaper than inserting one by one.
    if (after - before > 4096 && after - before > before / 8) {
        rebuildIndexes();
        for (size_t i = 0; i < m_tags.size(); ++i) {
            // Checking m_live skips the notifications when no live index is open.
            for (uint32_t r = before + 1; r <= after && m_live; ++r)
                liveChange(i, r, true);
        }
        return;
    }
    for (uint32_t r = before + 1; r <= after; ++r)
        indexInsert(r);
}

// A null before image skips the input check, so every tag's key is recomputed and compared.
void Table::indexUpdate(uint32_t recno, const char* before) {
    ready();
    std::vector<char> key;
    for (size_t i = 0; i < m_tags.size(); ++i) {
        Tag& t = m_tags[i];
        // Only the tags whose key reads a changed field are recomputed.
        if (before && t.expression->sameInputs(RecordView(schema(), before), record(recno)))
            continue;
        key.resize(size_t(t.index->keyLength()));
        t.expression->sortKey(record(recno), key.data());
        // An unchanged key leaves the tag's order and the live index untouched.
        if (std::memcmp(key.data(), t.index->keyOf(recno), key.size()) == 0)
            continue;
        liveChange(i, recno, false); // while the row's old key is still in place
        t.index->erase(recno);
        std::memcpy(t.index->keyOf(recno), key.data(), key.size());
        t.index->insert(recno);
        liveChange(i, recno, true);
    }
}

// True when any tag's key reads a field that differs between the stored row and the proposed
// bytes; with no tags it is always false.
bool Table::keysChange(uint32_t recno, const char* bytes) const {
    ready();
    const RecordView now = record(recno);
    const RecordView next(schema(), bytes);
    return std::any_of(m_tags.begin(), m_tags.end(),
                       [&](const Tag& t) { return !t.expression->sameInputs(now, next); });
}

} // namespace dbf
