#pragma once

#include "field.h"
#include "record.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dbf {

// Key type of an index tag as dBase stores it in the .mdx: character, numeric or date.
enum class KeyType : char { Character = 'C', Numeric = 'N', Date = 'D' };

// A compiled dBase key expression: field names (any case), '+', dtos(), dtoc(), str(n[,w[,d]]),
// upper(), trim(). A single numeric or date field gives a numeric or date key; everything else is a
// character key of fixed length.
class KeyExpression {
public:
    // Throws dbf::Error for an unknown field, function or malformed text.
    KeyExpression(const QString& text, const Schema& schema);
    ~KeyExpression();
    KeyExpression(KeyExpression&&) noexcept;
    KeyExpression& operator=(KeyExpression&&) noexcept;

    const QString& text() const;
    KeyType type() const;
    // Length of a character key in bytes; 8 for numeric and date keys.
    int length() const;

    // The key as dBase stores it: code page 852 bytes padded with blanks to length() for character
    // keys; for numeric keys the value, for date keys the Julian day number, each as 8 bytes of an
    // order-preserving big-endian encoding (see sortKey).
    std::string evaluate(const RecordView& record) const;
    // True when every field the key reads holds the same bytes in both records, so that their keys are
    // equal without being computed.
    bool sameInputs(const RecordView& a, const RecordView& b) const;
    // Numeric value of a numeric or date key (Julian day; 0 for a blank date).
    double numericValue(const RecordView& record) const;

    // Bytes that compare with memcmp in index order, fixed length sortKeyLength(): for a character key the
    // collation weight of each byte (one-to-one, see collation.h).
    void sortKey(const RecordView& record, char* out) const;
    int sortKeyLength() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A compiled filter: comparisons of a field with a quoted literal (=, <>, <, >, <=, >=), "field = null",
// "field <> null", "field is null", "field is not null", "and", "or", "not", parentheses.
// Character fields compare without trailing blanks; date fields compare as "YYYY.MM.DD" texts against
// literals written that way (or YYYYMMDD); numeric fields compare numerically. A blank field is null for
// the null tests and the empty text (0 for numbers) for comparisons. A literal writes its own quote twice
// ('O''Brien'). Values typed by a user are passed in `params`, never pasted into the text: ":1", ":2", ...
// name them by position and each "?" takes the next one; they stand where a quoted literal can.
class FilterExpression {
public:
    // Throws dbf::Error for malformed text, an unknown field, a missing or unused parameter value.
    FilterExpression(const QString& text, const Schema& schema, bool caseInsensitive = false,
                     const std::vector<QVariant>& params = {});
    ~FilterExpression();
    FilterExpression(FilterExpression&&) noexcept;
    FilterExpression& operator=(FilterExpression&&) noexcept;

    bool matches(const RecordView& record) const;

    // What every matching row's character field at `offset` keeps to, trailing blanks aside, in the
    // collation's order: the literal bytes of its =, >= and > comparisons (lower) and of its =, <= and <
    // comparisons (upper), when the filter is one chain of "and" (each comparison must hold). Nothing is
    // bounded when the filter has an "or" or a "not", or compares without regard to case.
    struct Bounds {
        std::optional<std::string> lower, upper;
    };
    Bounds bounds(int offset) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace dbf
