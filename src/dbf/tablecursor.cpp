// The cursor: the active order, the visible rows, moving, bookmarks, locate and the filter.

#include "tableparts.h"

#include "codepage852.h"
#include "collation.h"
#include "error.h"
#include "index.h"

#include <algorithm>

namespace dbf {

// Any open insert or edit is settled first. A blank name returns to record-number order. Names are
// matched trimmed and upper-cased, and because the loop never stops early, the last tag with that
// name wins. The cursor's row is not changed.
void Table::setActiveTag(const QString& name) {
    settlePending();
    if (name.trimmed().isEmpty()) {
        m_activeTag = -1;
    } else {
        const QString upper = name.trimmed().toUpper();
        int found = -1;
        for (size_t i = 0; i < m_tags.size(); ++i) {
            if (m_tags[i].name == upper)
                found = int(i);
        }
        if (found < 0)
            throw Error(QStringLiteral("A(z) %1 táblán nincs %2 nevű index").arg(m_path, name));
        m_activeTag = found;
    }
    // m_version is bumped so that anything comparing it sees that the order has changed.
    ++m_version;
}

QString Table::activeTag() const {
    return m_activeTag >= 0 ? m_tags[size_t(m_activeTag)].name : QString();
}

OrderedIndex* Table::activeIndex() const {
    // No tag means natural record-number order. Otherwise ready() is called before the index is
    // handed out.
    if (m_activeTag < 0)
        return nullptr;
    ready();
    return m_tags[size_t(m_activeTag)].index.get();
}

// Positions are zero-based. Without a tag, position p is record p+1 whether or not that row is
// deleted or filtered out, so position 0 is record 1. With a tag, posAt maps the rank to an index
// entry. Out of range gives 0.
uint32_t Table::recnoAtPosition(uint32_t position) const {
    if (position >= recordCount())
        return 0;
    const OrderedIndex* index = activeIndex();
    if (!index)
        return position + 1;
    return position < index->size() ? index->at(index->posAt(position)) : 0;
}

// This is the inverse of recnoAtPosition. In natural order record 5 is position 4, while under a
// tag the result is the entry's rank, or nullopt when the record is not in the index.
std::optional<uint32_t> Table::positionOf(uint32_t recno) const {
    if (recno < 1 || recno > recordCount())
        return std::nullopt;
    const OrderedIndex* index = activeIndex();
    if (!index)
        return recno - 1;
    OrderedIndex::Pos pos;
    if (!index->find(recno, pos))
        return std::nullopt;
    return uint32_t(index->rank(pos));
}

// ---------------------------------------------------------------- cursor

bool Table::visible(uint32_t recno) const {
    if (recno < 1 || recno > recordCount())
        return false;
    const RecordView rec = record(recno);
    if (rec.deleted())
        return false;
    // The filter rejects rows only while filtering is switched on. A set but inactive filter is
    // ignored.
    return !(m_filtered && m_filter && !m_filter->matches(rec));
}

// A filter that bounds a tag's leading character field ("idoszak>=:1 and idoszak<=:2" on
// Idoszak+Sorsz+Resz) confines its rows to one stretch of the tag. Such comparisons go by the collation
// with trailing blanks aside, and a key holds the field's bytes as weights with its pads (weighing 0 or 1,
// less than any other byte): a value not below the lower literal has a key not below the literal's
// weights followed by zeros; a value not above the upper literal has a key not above its weights followed
// by 0xFF, unless that literal has a blank or NUL inside (a shorter value's pad could then weigh more).
bool Table::rangeOf(const Tag& tag, FilterRange& out) const {
    out = {};
    if (!m_filtered || !m_filter || tag.expression->type() != KeyType::Character)
        return false;
    // Only the first '+'-separated term of the tag expression is used, and it must name a
    // character field exactly. For example, "Idoszak+Sorsz+Resz" gives the field Idoszak.
    const int f = schema().indexOf(tag.expression->text().section(QLatin1Char('+'), 0, 0).trimmed());
    if (f < 0 || schema().at(f).type != FieldType::Character)
        return false;
    const FieldDef& field = schema().at(f);
    // The filter is asked for literal limits on the field located at that byte offset in the
    // record.
    const FilterExpression::Bounds bounds = m_filter->bounds(field.offset);
    const size_t keyLength = size_t(tag.index->keyLength());
    // The probe is a full-length key made of the literal's collation weights, cut to the field
    // width and key length, then filled. For example, a lower literal "2023" with a 10-byte key
    // gives four weights followed by six zero bytes.
    const auto probe = [&](const std::string& literal, char fill) {
        std::string key(keyLength, fill);
        for (size_t i = 0; i < std::min({literal.size(), size_t(field.width), keyLength}); ++i)
            key[i] = char(collation::weight(uint8_t(literal[i])));
        return key;
    };
    if (bounds.lower)
        out.low = probe(*bounds.lower, '\0');
    // The upper end is left open when its literal contains a blank or NUL, for the reason given
    // above.
    if (bounds.upper && bounds.upper->find_first_of(std::string_view(" \0", 2)) == std::string::npos)
        out.high = probe(*bounds.upper, '\xFF');
    return !out.low.empty() || !out.high.empty();
}

std::vector<uint32_t> Table::visibleRows() const {
    ready();
    std::vector<uint32_t> out;
    const OrderedIndex* active = activeIndex();
    // The tag whose stretch the filter confines most (both ends before one): only its rows are tested.
    const Tag* narrow = nullptr;
    FilterRange range;
    const auto closed = [](const FilterRange& r) { return !r.low.empty() && !r.high.empty(); };
    for (const Tag& tag : m_tags) {
        FilterRange r;
        // The first tag with any range is taken. A later tag replaces it only when its range is
        // closed at both ends and the chosen one is not.
        if (rangeOf(tag, r) && (!narrow || (closed(r) && !closed(range)))) {
            narrow = &tag;
            range = r;
        }
    }
    // When no tag narrows the search, every row is tested, in the active tag's order or else by
    // record number.
    if (!narrow) {
        if (active) {
            active->forEach([&](uint32_t r) {
                if (visible(r))
                    out.push_back(r);
            });
        } else {
            for (uint32_t r = 1; r <= recordCount(); ++r) {
                if (visible(r))
                    out.push_back(r);
            }
        }
        return out;
    }
    const OrderedIndex& index = *narrow->index;
    const size_t length = size_t(index.keyLength());
    OrderedIndex::Pos pos;
    // The walk starts at the first key at or above the low probe and stops at the first key above
    // the high probe. Because the high probe is padded with 0xFF, keys sharing the literal as a
    // prefix stay inside.
    bool ok = range.low.empty() ? index.first(pos) : index.lowerBound(range.low.data(), 0, pos);
    for (; ok; ok = index.next(pos)) {
        const uint32_t r = index.at(pos);
        if (!range.high.empty() && std::memcmp(index.keyOf(r), range.high.data(), length) > 0)
            break;
        if (visible(r))
            out.push_back(r);
    }
    // When the narrowing tag is also the active one, the rows were collected in the active order
    // already.
    if (active == &index)
        return out;
    if (active) {
        const size_t activeLength = size_t(active->keyLength());
        // Otherwise the rows are re-sorted by the active tag's key bytes, with equal keys ordered
        // by record number so the order stays stable.
        std::sort(out.begin(), out.end(), [&](uint32_t a, uint32_t b) {
            const int c = std::memcmp(active->keyOf(a), active->keyOf(b), activeLength);
            return c < 0 || (c == 0 && a < b);
        });
    } else {
        std::sort(out.begin(), out.end());
    }
    return out;
}

// Finds the first visible row from one end, or the next one from the current row.
void Table::seekVisible(bool forward, bool fromEnd) {
    OrderedIndex* index = activeIndex();
    uint32_t found = 0;
    if (index) {
        OrderedIndex::Pos pos;
        bool ok;
        if (fromEnd) {
            ok = forward ? index->first(pos) : index->last(pos);
        } else {
            // When stepping, the current row must be found in the index. With no current row,
            // nothing is found.
            ok = m_recno != 0 && index->find(m_recno, pos);
            if (ok)
                ok = forward ? index->next(pos) : index->prior(pos);
        }
        while (ok) {
            const uint32_t r = index->at(pos);
            if (visible(r)) {
                found = r;
                break;
            }
            ok = forward ? index->next(pos) : index->prior(pos);
        }
    } else {
        const uint32_t count = recordCount();
        if (forward) {
            for (uint32_t r = fromEnd ? 1 : m_recno + 1; r <= count; ++r) {
                if (visible(r)) {
                    found = r;
                    break;
                }
            }
        } else {
            // With no current row the backward loop starts at 0 and does not run.
            for (uint32_t r = fromEnd ? count : (m_recno == 0 ? 0 : m_recno - 1); r >= 1; --r) {
                if (visible(r)) {
                    found = r;
                    break;
                }
            }
        }
    }
    // From an end, the flag for the end started from is set. After first() m_bof is true with the
    // first visible row current, and with no visible row both flags are set and the record number
    // is 0.
    if (fromEnd) {
        m_recno = found;
        m_eof = found == 0 || !forward;
        m_bof = found == 0 || forward;
        return;
    }
    // A failed step keeps the current row and sets only the flag for the direction moved.
    if (found) {
        m_recno = found;
        m_eof = m_bof = false;
    } else if (forward) {
        m_eof = true;
    } else {
        m_bof = true;
    }
}

void Table::settlePending() {
    // Changed buffers are posted and unchanged ones are dropped.
    if (m_state == State::Browse)
        return;
    if (m_modified)
        post(); // on failure the edit stays, and the cursor does not move
    else
        cancel();
}

void Table::first() {
    settlePending();
    seekVisible(true, true);
}

void Table::last() {
    settlePending();
    seekVisible(false, true);
}

void Table::next() {
    settlePending();
    // With no current row there is nothing to step from, so the end flag is set without searching.
    if (m_recno == 0) {
        m_eof = true;
        return;
    }
    seekVisible(true, false);
}

void Table::prior() {
    settlePending();
    if (m_recno == 0) {
        m_bof = true;
        return;
    }
    seekVisible(false, false);
}

bool Table::isEmpty() const {
    ready();
    // A visible current row answers at once, without a scan.
    if (m_recno != 0 && visible(m_recno))
        return false;
    // Without a filter or an active tag, m_liveCount is used as the count of visible rows. In
    // every other case the rows are scanned until one is visible.
    if (!m_filtered && !activeIndex())
        return m_liveCount == 0;
    for (uint32_t r = 1; r <= recordCount(); ++r) {
        if (visible(r))
            return false;
    }
    return true;
}

bool Table::gotoBookmark(uint32_t recno) {
    settlePending();
    // A bookmark is a record number. Deleted or filtered-out rows are refused and the cursor stays
    // where it was, although any open edit has already been settled.
    if (!visible(recno))
        return false;
    m_recno = recno;
    m_eof = m_bof = false;
    return true;
}

// ---------------------------------------------------------------- search

namespace {

// Each Criterion is one located field with its value prepared once, so the per-row test only
// compares.
struct Criterion {
    int field;
    FieldType type;
    std::string bytes; // expected bytes (character: the text, trailing blanks kept; date: YYYYMMDD)
    QString folded;    // lower-case text for case-insensitive matching
    double number = 0;
    bool blank = false;
    bool impossible = false; // a value no row can hold (text that is not a number for a numeric field)
};

// Numeric variant types convert directly. Anything else is parsed from trimmed text with a comma
// taken as the decimal point, so "3,5" gives 3.5. The result is false when no number can be read.
bool numberOf(const QVariant& v, double& out) {
    bool ok = false;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        out = v.toDouble(&ok);
        return ok;
    default:
        out = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok;
    }
}

} // namespace

uint32_t Table::findFirst(const QString& fieldNames, const std::vector<QVariant>& values, LocateOptions options) {
    // Field names are separated by ';', and empty parts are skipped. Each remaining name needs
    // exactly one value.
    const QStringList names = fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty() || size_t(names.size()) != values.size())
        throw Error(
            QStringLiteral("Keresés a(z) %1 táblában: minden mezőhöz (%2) egy érték kell").arg(m_path, fieldNames));
    const bool partial = options & int(LocateOption::PartialKey);
    const bool caseless = options & int(LocateOption::CaseInsensitive);
    std::vector<Criterion> criteria;
    for (qsizetype i = 0; i < names.size(); ++i) {
        Criterion c;
        c.field = requireField(names[i]);
        const FieldDef& f = schema().at(c.field);
        c.type = f.type;
        const QVariant& v = values[size_t(i)];
        // A null value or whitespace-only text means the field is expected to be blank.
        c.blank = v.isNull() || v.toString().trimmed().isEmpty();
        if (c.blank) {
            criteria.push_back(std::move(c));
            continue;
        }
        if (f.type == FieldType::Date) {
            std::string d(8, ' ');
            // The date goes through writeField with a temporary 8-byte date definition, so the
            // comparison is made on the same bytes a stored date holds.
            writeField(d.data(), FieldDef{f.name, FieldType::Date, 8, 0, 0, false}, v);
            c.bytes = d;
        } else if (f.type == FieldType::Numeric || f.type == FieldType::Float) {
            c.impossible = !numberOf(v, c.number);
        } else {
            QString t = v.toString();
            // Trailing blanks are not content in an exact match, but a partial key keeps them.
            if (!partial) {
                while (t.endsWith(QLatin1Char(' ')))
                    t.chop(1);
            }
            // Text that cannot be encoded in code page 852 can never match a stored field.
            c.impossible = !cp852::encodeExact(t, c.bytes);
            c.folded = t.toLower();
        }
        criteria.push_back(std::move(c));
    }
    // If any criterion is impossible, the search ends with 0 before any row is read.
    for (const Criterion& c : criteria) {
        if (c.impossible)
            return 0;
    }
    const auto matches = [&](const RecordView& rec) {
        for (const Criterion& c : criteria) {
            const std::string_view raw = rec.raw(c.field);
            if (c.blank) {
                // A blank criterion requires a blank field in an exact match. A partial match
                // accepts any value.
                if (!codec::isBlank(raw) && !partial)
                    return false;
                continue;
            }
            switch (c.type) {
            case FieldType::Numeric:
            case FieldType::Float: {
                bool ok = false;
                const double n = codec::parseNumber(raw, &ok);
                if (!ok || n != c.number)
                    return false;
                break;
            }
            case FieldType::Date:
                if (raw != c.bytes)
                    return false;
                break;
            default: {
                if (partial) {
                    // A partial match compares prefixes. When case-insensitive it uses the
                    // decoded, lower-cased text, otherwise the raw bytes.
                    if (caseless ? !cp852::decode(raw).toLower().startsWith(c.folded)
                                 : raw.substr(0, c.bytes.size()) != c.bytes)
                        return false;
                    break;
                }
                // An exact match compares the field with its padding trimmed.
                const std::string_view t = codec::trimmed(raw, c.type);
                if (caseless ? cp852::decode(t).toLower() != c.folded : t != c.bytes)
                    return false;
            }
            }
        }
        return true;
    };
    const auto accept = [&](uint32_t r) { return visible(r) && matches(record(r)); };
    OrderedIndex* index = activeIndex();
    // Without an active tag, the first match by record number is returned.
    if (!index) {
        const uint32_t count = recordCount();
        for (uint32_t r = 1; r <= count; ++r) {
            if (accept(r))
                return r;
        }
        return 0;
    }
    // The located fields lead the active tag's key: only the rows under that key prefix can match.
    const KeyExpression* expr = tagExpression(activeTag());
    const QStringList parts = expr->text().split(QLatin1Char('+'));
    // A key seek is possible only for a case-sensitive search on a character key with at least as
    // many parts as located fields, and for a partial search only on a single field.
    bool seek = !caseless && expr->type() == KeyType::Character && parts.size() >= names.size() &&
                (!partial || names.size() == 1);
    std::string prefix;
    for (qsizetype i = 0; seek && i < names.size(); ++i) {
        const Criterion& c = criteria[size_t(i)];
        // Each located field must be non-blank, a character field, and the key part in the same
        // position.
        seek = !c.blank && c.type == FieldType::Character && schema().indexOf(parts[i].trimmed()) == c.field;
        if (!seek)
            break;
        prefix += c.bytes;
        // Every field but the last is padded to its full width so the next value lines up as in
        // the key. For example, "AB" in a width-10 field followed by "X" gives "AB", eight blanks
        // and "X", 11 bytes in all.
        if (i + 1 < names.size())
            prefix.resize(prefix.size() + size_t(schema().at(c.field).width) - c.bytes.size(), ' ');
    }
    if (seek && prefix.size() <= size_t(expr->length())) {
        // Each row returned by seekAll still goes through accept, which checks visibility and the
        // full match.
        for (const uint32_t r : seekAll(activeTag(), prefix)) {
            if (accept(r))
                return r;
        }
        return 0;
    }
    // Otherwise one walk in the tag's order, so that the first match is the one the user sees first.
    OrderedIndex::Pos pos;
    for (bool ok = index->first(pos); ok; ok = index->next(pos)) {
        if (accept(index->at(pos)))
            return index->at(pos);
    }
    return 0;
}

bool Table::locate(const QString& fieldNames, const std::vector<QVariant>& values, LocateOptions options) {
    settlePending();
    // The cursor moves only when a row is found, and a failed locate leaves it in place.
    const uint32_t found = findFirst(fieldNames, values, options);
    if (found == 0)
        return false;
    m_recno = found;
    m_eof = m_bof = false;
    return true;
}

QVariant Table::lookup(const QString& fieldNames, const std::vector<QVariant>& values, const QString& resultField) {
    settlePending();
    const int field = requireField(resultField);
    // Options 0 means an exact, case-sensitive match. The cursor is not moved, and a null QVariant
    // means no row matched.
    const uint32_t found = findFirst(fieldNames, values, 0);
    return found ? record(found).value(field) : QVariant();
}

// ---------------------------------------------------------------- filter

void Table::setFilter(const QString& text, const std::vector<QVariant>& params) {
    settlePending();
    // Blank text removes the filter. The text and parameters are kept so the filter can be rebuilt
    // when case sensitivity changes.
    if (text.trimmed().isEmpty()) {
        m_filter.reset();
    } else {
        m_filter = std::make_unique<FilterExpression>(text, schema(), m_filterCaseInsensitive, params);
    }
    m_filterText = text;
    m_filterParams = params;
    ++m_version;
    // The cursor is repositioned only while filtering is on. Otherwise the new filter has no
    // effect yet.
    if (m_filtered)
        first();
}

void Table::setFiltered(bool on) {
    settlePending();
    m_filtered = on;
    ++m_version;
    // Switching filtering either on or off always moves to the first visible row, since the set of
    // visible rows may change.
    first();
}

void Table::setFilterCaseInsensitive(bool on) {
    // The filter is rebuilt before the flag is stored, so if construction throws, the old flag
    // stays. Neither pending edits nor the cursor are touched.
    if (!m_filterText.trimmed().isEmpty())
        m_filter = std::make_unique<FilterExpression>(m_filterText, schema(), on, m_filterParams);
    m_filterCaseInsensitive = on;
    ++m_version; // the filter may now accept other rows
}

} // namespace dbf
