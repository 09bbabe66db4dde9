// The engine's two expression languages, keys and filters, stay in this one file, longer than the engine's
// other files: they share one lexer, the code page's byte tables and the field helpers, all private to it,
// where the compiler can inline them into the test of each row.

#include "expression.h"

#include "decimal.h"

#include "codepage852.h"
#include "error.h"

#include <QDate>
#include <QVariant>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dbf {

namespace {

// dBase IV cannot store a longer character key in an .mdx.
constexpr int kMaxKeyLength = 100;
// Bounds recursion on hostile text and sizes the fixed mark stack used while evaluating.
constexpr int kMaxNesting = 16;
// Filters get a deeper bound than keys. orExpr and notExpr both check it, so parentheses and
// chains of not each count one level.
constexpr int kMaxFilterNesting = 64;

using ByteTable = std::array<unsigned char, 256>;

// Built once on first use; C++ makes the static initialisation thread safe. Both constructors call
// it early, so that evaluation never pays for it.
const ByteTable& weightTable() {
    static const ByteTable table = [] {
        ByteTable t{};
        for (int b = 0; b < 256; ++b)
            t[size_t(b)] = cp852::collationWeight(static_cast<unsigned char>(b));
        return t;
    }();
    return table;
}

// Upper case on cp852 bytes; a letter whose capital is outside the code page stays as it is.
const ByteTable& upperTable() {
    // A byte is kept as it is when its upper-case character, encoded and decoded again, does not
    // come back as the same character.
    static const ByteTable table = [] {
        ByteTable t{};
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            const QChar upper = cp852::toUnicode(byte).toUpper();
            const unsigned char mapped = cp852::fromUnicode(upper);
            t[size_t(b)] = cp852::toUnicode(mapped) == upper ? mapped : byte;
        }
        return t;
    }();
    return table;
}

// Both spaces and NUL bytes count as padding, so a field filled with either is blank (null) to
// filters and is trimmed by Trim.
bool isPad(char c) {
    return c == ' ' || c == '\0';
}

bool blank(const char* p, int n) {
    for (int i = 0; i < n; ++i) {
        if (!isPad(p[i]))
            return false;
    }
    return true;
}

double fieldNumber(const char* p, int n) {
    return codec::parseNumber(std::string_view(p, size_t(n)));
}

// A blank or invalid date gives 0, which sorts below the Julian day of any date with a positive
// day number.
double julianDay(const char* p) {
    const QDate date = codec::parseDate(std::string_view(p, 8));
    return date.isValid() ? double(date.toJulianDay()) : 0.0;
}

// Big-endian bits of the double with the sign bit flipped for positives and all bits for negatives, so
// that memcmp order is numeric order.
void encodeDouble(double v, char* out) {
    if (v == 0)
        v = 0; // -0 and +0 share one key
    // Example: +1.0 is 0x3FF0… and becomes 0xBFF0… once the sign bit is set. -1.0 is 0xBFF0… and
    // becomes 0x400F… once every bit is inverted, so -1 compares below +1 byte by byte.
    auto bits = std::bit_cast<uint64_t>(v);
    bits = (bits & 0x8000000000000000ULL) ? ~bits : bits | 0x8000000000000000ULL;
    // Writes the most significant byte first (out[0]), so that memcmp compares from the top bits
    // down.
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
}

// dBase STR(): right-aligned in `width`, rounded half away from zero; decimals are dropped one by one
// when they do not fit, and a number whose integer part does not fit becomes asterisks.
void formatStr(double v, int width, int decimals, char* out) {
    std::memset(out, ' ', size_t(width));
    // Example: 123.456 in width 5 with 2 decimals. "123.46" is 6 chars, so one place is dropped
    // and "123.5" fits. In width 2 even "123" is too long, which gives "**". A NaN or infinite
    // value gives empty text and also ends in asterisks.
    for (int d = decimals; d >= 0; --d) {
        const std::string text = roundDecimal(v, d);
        if (text.empty())
            break;
        if (text.size() <= size_t(width)) {
            std::memcpy(out + width - int(text.size()), text.data(), text.size());
            return;
        }
    }
    std::memset(out, '*', size_t(width));
}

// ---- tokens shared by both languages

struct Token {
    enum Kind { End, Ident, Number, String, LParen, RParen, Comma, Plus, Op };
    Kind kind = End;
    QString text; // identifier, number, literal content or operator
    int pos = 0;  // 1-based position in the source
    // A parameter (":1" or "?") stands where a literal can; it carries its value instead of text.
    bool param = false;
    QVariant value;
};

// Splits the whole source into tokens up front, ending with one End token. Every error throws
// dbf::Error naming the kind of text (`what`) and the full source. Both the key and the filter
// parsers read from it with peek and take.
class Lexer {
public:
    // `params` are the values of ":N" (1-based) and "?" (the next one in order); every value must be used.
    Lexer(const QString& source, const QString& what, const std::vector<QVariant>& params = {})
        : m_src(source), m_what(what) {
        // Marks each parameter as it is referenced, so that a value nobody referenced can be
        // reported once the scan ends.
        std::vector<bool> used(params.size(), false);
        int nextPositional = 0;
        int i = 0;
        const int n = int(source.size());
        while (i < n) {
            const QChar c = source.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i + 1;
            // isLetter covers accented letters too, so field names with Hungarian letters lex as
            // one identifier.
            if (c.isLetter() || c == QLatin1Char('_')) {
                int j = i;
                while (j < n && (source.at(j).isLetterOrNumber() || source.at(j) == QLatin1Char('_')))
                    ++j;
                t.kind = Token::Ident;
                t.text = source.mid(i, j - i);
                i = j;
            } else if (c.isDigit()) {
                int j = i;
                // Any run of digits and dots is one token, for example "1.2.3". Whoever uses the
                // number checks it later, as integer() does with toInt.
                while (j < n && (source.at(j).isDigit() || source.at(j) == QLatin1Char('.')))
                    ++j;
                t.kind = Token::Number;
                t.text = source.mid(i, j - i);
                i = j;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                // The quote itself is written twice inside the literal: 'O''Brien'.
                int j = i + 1;
                // Example: in 'O''Brien' the first closing quote is followed by another quote.
                // That appends one quote and goes on scanning from after the pair.
                for (;;) {
                    const qsizetype close = source.indexOf(c, j);
                    if (close < 0)
                        fail(QStringLiteral("a(z) %1. helyen kezdődő szöveg nincs lezárva").arg(i + 1));
                    t.text += QStringView(source).mid(j, close - j);
                    j = int(close) + 1;
                    if (j < n && source.at(j) == c) {
                        t.text += c;
                        ++j;
                        continue;
                    }
                    break;
                }
                t.kind = Token::String;
                i = j;
            } else if (c == QLatin1Char('?') || (c == QLatin1Char(':') && i + 1 < n && source.at(i + 1).isDigit())) {
                int number = 0;
                int j = i + 1;
                if (c == QLatin1Char('?')) {
                    number = ++nextPositional;
                } else {
                    // The digit count is capped by the value test, so a long run of digits cannot
                    // overflow int and is rejected by the range check below.
                    while (j < n && source.at(j).isDigit() && number < 100000)
                        number = number * 10 + source.at(j++).digitValue();
                }
                if (number < 1 || size_t(number) > params.size())
                    fail(QStringLiteral("a(z) %2. helyen álló %1 paraméternek nincs értéke (%3 érték van megadva)")
                             .arg(source.mid(i, j - i))
                             .arg(i + 1)
                             .arg(params.size()));
                used[size_t(number - 1)] = true;
                // A parameter is lexed as a String token, so it is accepted wherever a quoted
                // literal is. Its value travels in `value`.
                t.kind = Token::String;
                t.param = true;
                t.value = params[size_t(number - 1)];
                t.text = source.mid(i, j - i);
                i = j;
            } else {
                const QChar next = i + 1 < n ? source.at(i + 1) : QChar();
                t.kind = Token::Op;
                switch (c.unicode()) {
                case '(':
                    t.kind = Token::LParen;
                    break;
                case ')':
                    t.kind = Token::RParen;
                    break;
                case ',':
                    t.kind = Token::Comma;
                    break;
                case '+':
                    t.kind = Token::Plus;
                    break;
                case '=':
                case '#':
                    break;
                case '<':
                    if (next == QLatin1Char('>') || next == QLatin1Char('='))
                        t.text = QString(c) + next;
                    break;
                case '>':
                    if (next == QLatin1Char('='))
                        t.text = QString(c) + next;
                    break;
                // A lone '!' is not an operator; it falls through to the error for an unexpected
                // character.
                case '!':
                    if (next == QLatin1Char('=')) {
                        t.text = QString(c) + next;
                        break;
                    }
                    [[fallthrough]];
                default:
                    fail(QStringLiteral("váratlan karakter a(z) %2. helyen: '%1'").arg(c).arg(i + 1));
                }
                if (t.text.isEmpty())
                    t.text = QString(c);
                // Moves forward by one or two characters, whichever length the operator text has.
                i += int(t.text.size());
            }
            m_tokens.push_back(std::move(t));
        }
        Token end;
        // The End token's position is one past the text, so errors at the end point just after the
        // last character.
        end.pos = n + 1;
        m_tokens.push_back(end);
        for (size_t p = 0; p < used.size(); ++p) {
            if (!used[p])
                fail(QStringLiteral("a(z) %2 megadott értékből a(z) %1. nincs felhasználva")
                         .arg(p + 1)
                         .arg(used.size()));
        }
    }

    const Token& peek() const { return m_tokens[m_next]; }
    // Never moves past the End token, so parsers that take too much keep getting End and report it
    // as missing input.
    Token take() { return m_tokens[m_next < m_tokens.size() - 1 ? m_next++ : m_next]; }
    bool atEnd() const { return peek().kind == Token::End; }
    bool peekKeyword(const char* word) const {
        return peek().kind == Token::Ident && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    [[noreturn]] void fail(const QString& problem) const {
        throw Error(QStringLiteral("Hibás %1 („%2”): %3").arg(m_what, m_src, problem));
    }
    [[noreturn]] void unexpected(const Token& t, const QString& expected) const {
        if (t.kind == Token::End)
            fail(QStringLiteral("a kifejezés végén %1 hiányzik").arg(expected));
        // Quotes a literal's content in the message, but shows a parameter by its source form,
        // such as ":2".
        const QString shown = t.kind == Token::String && !t.param ? QStringLiteral("'%1'").arg(t.text) : t.text;
        fail(QStringLiteral("a(z) %2. helyen %1 kellene, nem %3").arg(expected).arg(t.pos).arg(shown));
    }
    void expect(Token::Kind kind, const QString& expected) {
        if (peek().kind != kind)
            unexpected(peek(), expected);
        take();
    }

private:
    const QString& m_src;
    QString m_what;
    std::vector<Token> m_tokens;
    size_t m_next = 0;
};

const FieldDef& lookupField(const Schema& schema, const Lexer& lex, const Token& t) {
    const int i = schema.indexOf(t.text);
    if (i < 0)
        lex.fail(QStringLiteral("ismeretlen mező a(z) %2. helyen: \"%1\"").arg(t.text).arg(t.pos));
    return schema.at(i);
}

// ---- key expressions

// One step of a character key: each appends to or reshapes the bytes built so far.
struct KeyOp {
    // The codes before Mark read a record field. collectInputs and build both rely on this order
    // to tell field-reading steps from the Mark, Upper and Trim steps that work on bytes already
    // built.
    enum Code : uint8_t { Copy, Dtos, Dtoc, Str, Mark, Upper, Trim };
    Code code;
    int offset = 0; // field offset in the record; mark slot for Mark/Upper/Trim
    int width = 0;  // field width
    int strWidth = 0;
    int strDecimals = 0;
};

// A numeric or date field alone becomes the whole key as an encoded double. Only Character values
// can be joined with '+'.
struct KeyValue {
    enum Kind { Character, NumericField, DateField };
    Kind kind = Character;
    int maxLength = 0;               // Character
    const FieldDef* field = nullptr; // NumericField, DateField
};

class KeyCompiler {
public:
    KeyCompiler(Lexer& lex, const Schema& schema, std::vector<KeyOp>& ops) : m_lex(lex), m_schema(schema), m_ops(ops) {}

    // A lone term may be numeric or date. Once a '+' follows, every operand must be character and
    // the lengths add up: a width-30 character field plus dtos() of a date gives 38.
    KeyValue expression(int depth) {
        if (depth > kMaxNesting)
            m_lex.fail(QStringLiteral("túl mélyen egymásba ágyazott"));
        KeyValue v = term(depth);
        if (m_lex.peek().kind != Token::Plus)
            return v;
        v = asCharacter(v, QStringLiteral("'+'"));
        while (m_lex.peek().kind == Token::Plus) {
            m_lex.take();
            const KeyValue right = asCharacter(term(depth), QStringLiteral("'+'"));
            v.maxLength += right.maxLength;
        }
        return v;
    }

private:
    // An identifier followed by '(' is a function call. Otherwise it is a field: a character field
    // emits Copy, while numeric and date fields emit no step, because either the constructor uses
    // them as the whole key or dtos()/str() read them through `field`.
    KeyValue term(int depth) {
        const Token t = m_lex.take();
        if (t.kind == Token::LParen) {
            KeyValue v = expression(depth + 1);
            m_lex.expect(Token::RParen, QStringLiteral("')'"));
            return v;
        }
        if (t.kind != Token::Ident)
            m_lex.unexpected(t, QStringLiteral("mezőnév vagy függvény"));
        if (m_lex.peek().kind == Token::LParen)
            return function(t, depth);

        const FieldDef& f = lookupField(m_schema, m_lex, t);
        KeyValue v;
        v.field = &f;
        switch (f.type) {
        case FieldType::Character:
            v.kind = KeyValue::Character;
            v.maxLength = f.width;
            m_ops.push_back({KeyOp::Copy, f.offset, f.width, 0, 0});
            break;
        case FieldType::Numeric:
        case FieldType::Float:
            v.kind = KeyValue::NumericField;
            break;
        case FieldType::Date:
            v.kind = KeyValue::DateField;
            break;
        default:
            m_lex.fail(QStringLiteral("a(z) \"%1\" mező (%2 típusú) nem lehet a kulcs része")
                           .arg(f.name, QChar(char(f.type))));
        }
        return v;
    }

    KeyValue function(const Token& name, int depth) {
        m_lex.take(); // '('
        const QString fn = name.text.toLower();
        KeyValue v;
        if (fn == QLatin1String("upper") || fn == QLatin1String("trim") || fn == QLatin1String("rtrim")) {
            // The mark array has kMaxNesting+1 slots, and expression() refuses deeper nesting, so
            // every depth reaching here has a slot. An inner call gets a larger depth, so its mark
            // cannot overwrite an outer one still in use.
            const int slot = depth; // marks nest like the calls, so the depth is a free slot
            m_ops.push_back({KeyOp::Mark, slot, 0, 0, 0});
            // The argument may itself be a '+' chain. Upper and Trim then apply to everything it
            // built, from the mark to the current end.
            v = asCharacter(expression(depth + 1), fn + QStringLiteral("()"));
            m_ops.push_back({fn == QLatin1String("upper") ? KeyOp::Upper : KeyOp::Trim, slot, 0, 0, 0});
        } else if (fn == QLatin1String("dtos") || fn == QLatin1String("dtoc")) {
            // The argument must evaluate to a bare date field (parentheses are allowed). The 8
            // stored bytes are copied as they are for dtos and rearranged for dtoc.
            const KeyValue arg = expression(depth + 1);
            if (arg.kind != KeyValue::DateField)
                m_lex.fail(QStringLiteral("a(z) %1() dátum mezőt vár (%2. hely)").arg(fn).arg(name.pos));
            m_ops.push_back({fn == QLatin1String("dtos") ? KeyOp::Dtos : KeyOp::Dtoc, arg.field->offset, 8, 0, 0});
            v.maxLength = 8;
        } else if (fn == QLatin1String("str")) {
            const KeyValue arg = expression(depth + 1);
            if (arg.kind != KeyValue::NumericField)
                m_lex.fail(QStringLiteral("az str() numerikus mezőt vár (%1. hely)").arg(name.pos));
            // Without arguments, str() uses width 10 and no decimals.
            int width = 10;
            int decimals = 0;
            if (m_lex.peek().kind == Token::Comma) {
                m_lex.take();
                width = integer(1, kMaxKeyLength, QStringLiteral("az str() szélessége"));
                if (m_lex.peek().kind == Token::Comma) {
                    m_lex.take();
                    decimals = integer(0, kMaxKeyLength, QStringLiteral("az str() tizedesei"));
                }
            }
            // offset and width describe the field to read; strWidth and strDecimals describe the
            // formatted text that goes into the key.
            m_ops.push_back({KeyOp::Str, arg.field->offset, arg.field->width, width, decimals});
            v.maxLength = width;
        } else {
            m_lex.fail(QStringLiteral("ismeretlen függvény a(z) %2. helyen: \"%1\"").arg(name.text).arg(name.pos));
        }
        m_lex.expect(Token::RParen, QStringLiteral("')'"));
        return v;
    }

    int integer(int min, int max, const QString& what) {
        const Token t = m_lex.take();
        bool ok = false;
        // Only a Number token passes, and toInt rejects forms with a dot, such as "1.5".
        const int n = t.kind == Token::Number ? t.text.toInt(&ok) : 0;
        if (!ok)
            m_lex.unexpected(t, QStringLiteral("egész szám (%1)").arg(what));
        if (n < min || n > max)
            m_lex.fail(QStringLiteral("%1: a(z) %2 nincs a(z) %3..%4 tartományban").arg(what).arg(n).arg(min).arg(max));
        return n;
    }

    // Returns only Character values. For the others, fail() throws with a hint to use dtos() or
    // str().
    KeyValue asCharacter(const KeyValue& v, const QString& where) const {
        if (v.kind == KeyValue::Character)
            return v;
        m_lex.fail(QStringLiteral("%1 karakteres értékeket vár, de a(z) \"%2\" mező %3 (használja ezt: %4)")
                       .arg(where, v.field->name,
                            v.kind == KeyValue::DateField ? QStringLiteral("dátum") : QStringLiteral("numerikus"),
                            v.kind == KeyValue::DateField ? QStringLiteral("dtos()") : QStringLiteral("str()")));
    }

    Lexer& m_lex;
    const Schema& m_schema;
    std::vector<KeyOp>& m_ops;
};

// ---- filters

enum class CmpOp : uint8_t { Eq, Ne, Lt, Gt, Le, Ge };

struct Condition {
    enum Kind : uint8_t { IsNull, NotNull, Character, Date, Number };
    Kind kind = IsNull;
    CmpOp op = CmpOp::Eq;
    int offset = 0;
    int width = 0;
    std::string literal; // cp852 bytes (upper-cased when case-insensitive); dates as "YYYY.MM.DD"
    double number = 0;
};

// Filter program: conditions set one register; And/Or skip the right operand once the result is known.
struct FilterOp {
    enum Code : uint8_t { Test, JumpIfFalse, JumpIfTrue, Not };
    Code code;
    int arg; // condition index or jump target
};

bool opHolds(CmpOp op, int c) {
    switch (op) {
    case CmpOp::Eq:
        return c == 0;
    case CmpOp::Ne:
        return c != 0;
    case CmpOp::Lt:
        return c < 0;
    case CmpOp::Gt:
        return c > 0;
    case CmpOp::Le:
        return c <= 0;
    case CmpOp::Ge:
        return c >= 0;
    }
    return false;
}

// Turns 'x' < F into F > 'x', so the condition can always read the field on the left.
CmpOp mirrored(CmpOp op) {
    switch (op) {
    case CmpOp::Lt:
        return CmpOp::Gt;
    case CmpOp::Gt:
        return CmpOp::Lt;
    case CmpOp::Le:
        return CmpOp::Ge;
    case CmpOp::Ge:
        return CmpOp::Le;
    default:
        return op;
    }
}

// On equal leading bytes the shorter text sorts first.
int compareBytes(const unsigned char* a, int an, const unsigned char* b, int bn) {
    const int c = std::memcmp(a, b, size_t(std::min(an, bn)));
    if (c != 0)
        return c;
    return an < bn ? -1 : an > bn ? 1 : 0;
}

// Index order: collation weights first, then the bytes themselves.
int compareCollated(const unsigned char* a, int an, const unsigned char* b, int bn) {
    const ByteTable& w = weightTable();
    const int n = std::min(an, bn);
    for (int i = 0; i < n; ++i) {
        if (w[a[i]] != w[b[i]])
            return w[a[i]] < w[b[i]] ? -1 : 1;
    }
    if (an != bn)
        return an < bn ? -1 : 1;
    return compareBytes(a, an, b, bn);
}

class FilterCompiler {
public:
    FilterCompiler(Lexer& lex, const Schema& schema, bool caseInsensitive, std::vector<Condition>& conds,
                   std::vector<FilterOp>& prog)
        : m_lex(lex), m_schema(schema), m_ci(caseInsensitive), m_conds(conds), m_prog(prog) {}

    // Example: "A='x' and B='y' or C='z'" compiles to Test0, JumpIfFalse→3, Test1, JumpIfTrue→5,
    // Test2. A false A jumps to the or-jump, which does not fire, so C is tested. A true A and B
    // jumps past the end.
    void orExpr(int depth) {
        if (depth > kMaxFilterNesting)
            m_lex.fail(QStringLiteral("túl mélyen egymásba ágyazott"));
        andExpr(depth);
        std::vector<size_t> jumps;
        while (m_lex.peekKeyword("or")) {
            m_lex.take();
            jumps.push_back(m_prog.size());
            m_prog.push_back({FilterOp::JumpIfTrue, 0});
            andExpr(depth);
        }
        for (const size_t j : jumps)
            m_prog[j].arg = int(m_prog.size());
    }

private:
    void andExpr(int depth) {
        notExpr(depth);
        std::vector<size_t> jumps;
        while (m_lex.peekKeyword("and")) {
            m_lex.take();
            jumps.push_back(m_prog.size());
            m_prog.push_back({FilterOp::JumpIfFalse, 0});
            notExpr(depth);
        }
        for (const size_t j : jumps)
            m_prog[j].arg = int(m_prog.size());
    }

    // Each not recurses, so its own depth check bounds a long chain of nots. A parenthesis starts
    // a new or-level one deeper.
    void notExpr(int depth) {
        if (m_lex.peekKeyword("not")) {
            m_lex.take();
            if (depth > kMaxFilterNesting)
                m_lex.fail(QStringLiteral("túl mélyen egymásba ágyazott"));
            notExpr(depth + 1);
            m_prog.push_back({FilterOp::Not, 0});
            return;
        }
        if (m_lex.peek().kind == Token::LParen) {
            m_lex.take();
            orExpr(depth + 1);
            m_lex.expect(Token::RParen, QStringLiteral("')'"));
            return;
        }
        comparison();
    }

    // Accepts four forms: 'lit' op field, field is [not] null, field =/<> null, and field op
    // 'lit'. A parameter counts as 'lit'. The word null is refused as a field name.
    void comparison() {
        const Token first = m_lex.take();
        if (first.kind == Token::String) {
            // 'literal' op field: the same test with the operator mirrored.
            const CmpOp op = mirrored(comparisonOp(m_lex.take()));
            const Token field = m_lex.take();
            if (field.kind != Token::Ident)
                m_lex.unexpected(field, QStringLiteral("mezőnév"));
            addComparison(lookupField(m_schema, m_lex, field), op, first);
            return;
        }
        if (first.kind != Token::Ident || first.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            m_lex.unexpected(first, QStringLiteral("mezőnév"));
        const FieldDef& f = lookupField(m_schema, m_lex, first);

        if (m_lex.peekKeyword("is")) {
            m_lex.take();
            bool negate = false;
            if (m_lex.peekKeyword("not")) {
                m_lex.take();
                negate = true;
            }
            if (!m_lex.peekKeyword("null"))
                m_lex.unexpected(m_lex.peek(), QStringLiteral("null"));
            m_lex.take();
            addNullTest(f, negate);
            return;
        }
        // Copied before take() so that the error about null can point at the operator's position.
        const Token opToken = m_lex.peek();
        const CmpOp op = comparisonOp(m_lex.take());
        if (m_lex.peekKeyword("null")) {
            m_lex.take();
            if (op != CmpOp::Eq && op != CmpOp::Ne)
                m_lex.fail(QStringLiteral("a null csak = vagy <> jellel hasonlítható (%1. hely)").arg(opToken.pos));
            addNullTest(f, op == CmpOp::Ne);
            return;
        }
        const Token value = m_lex.take();
        if (value.kind != Token::String)
            m_lex.unexpected(value, QStringLiteral("idézőjeles érték vagy null"));
        addComparison(f, op, value);
    }

    // "#", "<>" and "!=" all mean not equal. Anything else, including End, throws through
    // unexpected().
    CmpOp comparisonOp(const Token& t) {
        if (t.kind == Token::Op) {
            if (t.text == QLatin1String("="))
                return CmpOp::Eq;
            if (t.text == QLatin1String("<>") || t.text == QLatin1String("#") || t.text == QLatin1String("!="))
                return CmpOp::Ne;
            if (t.text == QLatin1String("<"))
                return CmpOp::Lt;
            if (t.text == QLatin1String(">"))
                return CmpOp::Gt;
            if (t.text == QLatin1String("<="))
                return CmpOp::Le;
            if (t.text == QLatin1String(">="))
                return CmpOp::Ge;
        }
        m_lex.unexpected(t, QStringLiteral("összehasonlító jel"));
    }

    void addNullTest(const FieldDef& f, bool negate) {
        Condition c;
        c.kind = negate ? Condition::NotNull : Condition::IsNull;
        c.offset = f.offset;
        c.width = f.width;
        push(std::move(c));
    }

    // The text a literal stands for. A parameter's value is never parsed as filter text: a null value is
    // the empty text and a date is "YYYY.MM.DD", as date fields compare.
    static QString literalText(const Token& t) {
        // Ordinary literals keep their text. A null parameter becomes empty text, which equals a
        // blank field once the test trims its padding.
        if (!t.param)
            return t.text;
        if (t.value.isNull())
            return {};
        if (t.value.typeId() == QMetaType::QDate)
            return t.value.toDate().toString(QStringLiteral("yyyy.MM.dd"));
        return t.value.toString();
    }

    // Integer and floating parameters are compared as numbers without going through text. Every
    // other type is parsed from its text like a literal.
    static bool isNumberParam(const Token& t) {
        if (!t.param || t.value.isNull())
            return false;
        switch (t.value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
        }
    }

    // The literal is prepared once here, so each row test only compares. Logical fields are
    // compared as character bytes.
    void addComparison(const FieldDef& f, CmpOp op, const Token& value) {
        Condition c;
        c.op = op;
        c.offset = f.offset;
        c.width = f.width;
        const QString text = literalText(value);
        switch (f.type) {
        case FieldType::Character:
        case FieldType::Logical: {
            c.kind = Condition::Character;
            c.literal = cp852::encode(text);
            // Trailing spaces are cut because the test also trims the field's padding, so 'abc '
            // and a field holding "abc" with padding are equal.
            while (!c.literal.empty() && c.literal.back() == ' ')
                c.literal.pop_back();
            // Case-insensitive filters upper-case the literal here and the field bytes at test
            // time, so both sides use the same table.
            if (m_ci) {
                for (char& ch : c.literal)
                    ch = static_cast<char>(upperTable()[static_cast<unsigned char>(ch)]);
            }
            break;
        }
        case FieldType::Date:
            c.kind = Condition::Date;
            c.literal = dateLiteral(f, text, value.pos);
            break;
        case FieldType::Numeric:
        case FieldType::Float: {
            c.kind = Condition::Number;
            if (isNumberParam(value)) {
                c.number = value.value.toDouble();
                break;
            }
            bool ok = false;
            c.number = codec::parseNumber(text.trimmed().toStdString(), &ok);
            if (!ok)
                m_lex.fail(
                    QStringLiteral("'%1' nem szám a(z) \"%2\" mezőhöz (%3. hely)").arg(text, f.name).arg(value.pos));
            break;
        }
        default:
            m_lex.fail(
                QStringLiteral("a(z) \"%1\" mező (%2 típusú) nem hasonlítható össze").arg(f.name, QChar(char(f.type))));
        }
        push(std::move(c));
    }

    // "YYYY.MM.DD" or "YYYYMMDD" (or empty, which equals a blank date) as the text "YYYY.MM.DD".
    std::string dateLiteral(const FieldDef& f, const QString& text, int pos) const {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return {};
        QString digits = t;
        if (t.size() == 10 && t.at(4) == QLatin1Char('.') && t.at(7) == QLatin1Char('.'))
            digits = t.left(4) + t.mid(5, 2) + t.mid(8, 2);
        bool allDigits = digits.size() == 8;
        for (const QChar ch : digits)
            allDigits = allDigits && ch.isDigit();
        if (!allDigits || !QDate(digits.left(4).toInt(), digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt()).isValid())
            m_lex.fail(
                QStringLiteral("'%1' nem dátum a(z) \"%2\" mezőhöz (%3. hely); ÉÉÉÉ.HH.NN vagy ÉÉÉÉHHNN alakban írja")
                    .arg(text, f.name)
                    .arg(pos));
        return (digits.left(4) + QLatin1Char('.') + digits.mid(4, 2) + QLatin1Char('.') + digits.mid(6, 2))
            .toStdString();
    }

    // The Test op carries the index of the condition it appends.
    void push(Condition c) {
        m_prog.push_back({FilterOp::Test, int(m_conds.size())});
        m_conds.push_back(std::move(c));
    }

    Lexer& m_lex;
    const Schema& m_schema;
    bool m_ci;
    std::vector<Condition>& m_conds;
    std::vector<FilterOp>& m_prog;
};

} // namespace

// ---- KeyExpression

struct KeyExpression::Impl {
    QString text;
    KeyType type = KeyType::Character;
    int length = 0;
    int fieldOffset = 0; // numeric and date keys
    int fieldWidth = 0;
    std::vector<KeyOp> ops;
    // sameInputs compares only these ranges, so two records with equal bytes there always give
    // equal keys.
    std::vector<std::pair<int, int>> inputs; // (offset, width) of every field the key reads

    // A numeric or date key reads its one field. A character key reads the field of every step
    // before Mark; a field used twice is listed twice, which is harmless.
    void collectInputs() {
        if (type != KeyType::Character) {
            inputs.emplace_back(fieldOffset, fieldWidth);
            return;
        }
        for (const KeyOp& op : ops) {
            if (op.code < KeyOp::Mark)
                inputs.emplace_back(op.offset, op.width);
        }
    }

    // Builds the character key into buf (kMaxKeyLength bytes), padded to length.
    void build(const char* rec, char* buf) const {
        int pos = 0;
        // Zeroed so that an Upper or Trim always finds a start at or before pos.
        std::array<int, kMaxNesting + 1> mark{};
        for (const KeyOp& op : ops) {
            const char* src = op.code < KeyOp::Mark ? rec + op.offset : nullptr;
            switch (op.code) {
            case KeyOp::Copy:
                std::memcpy(buf + pos, src, size_t(op.width));
                pos += op.width;
                break;
            case KeyOp::Dtos:
                if (blank(src, 8))
                    std::memset(buf + pos, ' ', 8);
                else
                    std::memcpy(buf + pos, src, 8);
                pos += 8;
                break;
            case KeyOp::Dtoc: {
                char* p = buf + pos;
                if (blank(src, 8)) {
                    std::memcpy(p, "  /  /  ", 8);
                } else {
                    // The stored field is YYYYMMDD, so bytes 4–5, 6–7 and 2–3 give month, day and
                    // the two-digit year.
                    const char mmddyy[8] = {src[4], src[5], '/', src[6], src[7], '/', src[2], src[3]};
                    std::memcpy(p, mmddyy, 8);
                }
                pos += 8;
                break;
            }
            case KeyOp::Str:
                formatStr(fieldNumber(src, op.width), op.strWidth, op.strDecimals, buf + pos);
                pos += op.strWidth;
                break;
            case KeyOp::Mark:
                mark[size_t(op.offset)] = pos;
                break;
            case KeyOp::Upper: {
                const ByteTable& up = upperTable();
                for (int i = mark[size_t(op.offset)]; i < pos; ++i)
                    buf[i] = static_cast<char>(up[static_cast<unsigned char>(buf[i])]);
                break;
            }
            case KeyOp::Trim:
                while (pos > mark[size_t(op.offset)] && isPad(buf[pos - 1]))
                    --pos;
                break;
            }
        }
        std::memset(buf + pos, ' ', size_t(length - pos));
    }

    double number(const char* rec) const {
        return type == KeyType::Date ? julianDay(rec + fieldOffset) : fieldNumber(rec + fieldOffset, fieldWidth);
    }
};

// Rejects an empty text and any tokens left after the expression. A character key longer than
// kMaxKeyLength is refused. Numeric and date keys are always 8 bytes, the size of the encoded
// double.
KeyExpression::KeyExpression(const QString& text, const Schema& schema) : d(std::make_unique<Impl>()) {
    d->text = text;
    Lexer lex(text, QStringLiteral("kulcskifejezés"));
    if (lex.atEnd())
        lex.fail(QStringLiteral("a kifejezés üres"));
    KeyCompiler compiler(lex, schema, d->ops);
    const KeyValue v = compiler.expression(0);
    if (!lex.atEnd())
        lex.unexpected(lex.peek(), QStringLiteral("'+' vagy a kifejezés vége"));
    switch (v.kind) {
    case KeyValue::Character:
        d->type = KeyType::Character;
        d->length = v.maxLength;
        if (d->length > kMaxKeyLength)
            lex.fail(QStringLiteral("a kulcs %1 bájt hosszú; a dBase legfeljebb %2 bájtot enged")
                         .arg(d->length)
                         .arg(kMaxKeyLength));
        break;
    case KeyValue::NumericField:
    case KeyValue::DateField:
        d->type = v.kind == KeyValue::DateField ? KeyType::Date : KeyType::Numeric;
        d->length = 8;
        d->fieldOffset = v.field->offset;
        d->fieldWidth = v.field->width;
        break;
    }
    d->collectInputs();
    // Fill the tables now rather than on the first row of a build.
    weightTable();
    upperTable();
}

KeyExpression::~KeyExpression() = default;
KeyExpression::KeyExpression(KeyExpression&&) noexcept = default;
KeyExpression& KeyExpression::operator=(KeyExpression&&) noexcept = default;

const QString& KeyExpression::text() const {
    return d->text;
}
KeyType KeyExpression::type() const {
    return d->type;
}
int KeyExpression::length() const {
    return d->length;
}
// Equals length() for every type, since numeric and date keys already have length 8.
int KeyExpression::sortKeyLength() const {
    return d->type == KeyType::Character ? d->length : 8;
}

// A character key is the raw cp852 bytes, padded with spaces. Numeric and date keys are the 8
// order-preserving bytes from encodeDouble.
std::string KeyExpression::evaluate(const RecordView& record) const {
    std::string out(size_t(d->length), ' ');
    if (d->type == KeyType::Character)
        d->build(record.data(), out.data());
    else
        encodeDouble(d->number(record.data()), out.data());
    return out;
}

bool KeyExpression::sameInputs(const RecordView& a, const RecordView& b) const {
    for (const auto& [offset, width] : d->inputs) {
        if (std::memcmp(a.data() + offset, b.data() + offset, size_t(width)) != 0)
            return false;
    }
    return true;
}

// Throws for character keys; for dates it returns the Julian day (0 for a blank date).
double KeyExpression::numericValue(const RecordView& record) const {
    if (d->type == KeyType::Character)
        throw Error(QStringLiteral("A(z) „%1” kulcskifejezés nem numerikus").arg(d->text));
    return d->number(record.data());
}

// `out` must hold length() bytes. Replacing each byte with its weight makes plain memcmp follow
// the collation, and the padding spaces get the space's weight.
void KeyExpression::sortKey(const RecordView& record, char* out) const {
    if (d->type != KeyType::Character) {
        encodeDouble(d->number(record.data()), out);
        return;
    }
    // The weights are one-to-one, so they alone hold the key (collation::byteOf gives the bytes back).
    char key[kMaxKeyLength] = {};
    d->build(record.data(), key);
    const ByteTable& w = weightTable();
    const int n = d->length;
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<char>(w[static_cast<unsigned char>(key[i])]);
}

// ---- FilterExpression

struct FilterExpression::Impl {
    bool caseInsensitive = false;
    std::vector<Condition> conds;
    std::vector<FilterOp> prog;

    // Character tests trim the field's padding first. Equality uses plain bytes, and <, >, <= and
    // >= use collation order. Example, case-insensitive: a field holding "Ab" with padding folds
    // to "AB" and equals the literal 'ab', already upper-cased to "AB".
    bool test(const Condition& c, const char* rec) const {
        const char* p = rec + c.offset;
        switch (c.kind) {
        case Condition::IsNull:
            return blank(p, c.width);
        case Condition::NotNull:
            return !blank(p, c.width);
        case Condition::Character: {
            int n = c.width;
            while (n > 0 && isPad(p[n - 1]))
                --n;
            const auto* lit = reinterpret_cast<const unsigned char*>(c.literal.data());
            const int litLen = int(c.literal.size());
            const auto* bytes = reinterpret_cast<const unsigned char*>(p);
            unsigned char folded[256];
            if (caseInsensitive) {
                const ByteTable& up = upperTable();
                // Only the first 256 bytes of a field are folded and compared.
                n = std::min(n, int(sizeof folded));
                for (int i = 0; i < n; ++i)
                    folded[i] = up[bytes[i]];
                bytes = folded;
            }
            if (c.op == CmpOp::Eq || c.op == CmpOp::Ne)
                return opHolds(c.op, compareBytes(bytes, n, lit, litLen));
            return opHolds(c.op, compareCollated(bytes, n, lit, litLen));
        }
        case Condition::Date: {
            unsigned char text[10];
            int n = 0;
            // A blank date compares as empty text: it equals an empty literal and sorts before
            // every date.
            if (!blank(p, 8)) {
                const char dotted[10] = {p[0], p[1], p[2], p[3], '.', p[4], p[5], '.', p[6], p[7]};
                std::memcpy(text, dotted, 10);
                n = 10;
            }
            return opHolds(c.op, compareBytes(text, n, reinterpret_cast<const unsigned char*>(c.literal.data()),
                                              int(c.literal.size())));
        }
        case Condition::Number: {
            const double v = fieldNumber(p, c.width);
            return opHolds(c.op, v < c.number ? -1 : v > c.number ? 1 : 0);
        }
        }
        return false;
    }
};

// The Lexer checks parameters before anything else, so values given with an empty text are still
// rejected as unused. With no tokens the program stays empty and matches() returns true.
FilterExpression::FilterExpression(const QString& text, const Schema& schema, bool caseInsensitive,
                                   const std::vector<QVariant>& params)
    : d(std::make_unique<Impl>()) {
    d->caseInsensitive = caseInsensitive;
    Lexer lex(text, QStringLiteral("szűrőfeltétel"), params);
    if (lex.atEnd())
        return; // an empty filter lets every row through
    FilterCompiler compiler(lex, schema, caseInsensitive, d->conds, d->prog);
    compiler.orExpr(0);
    if (!lex.atEnd())
        lex.unexpected(lex.peek(), QStringLiteral("and, or vagy a feltétel vége"));
    weightTable();
    upperTable();
}

FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression&&) noexcept = default;
FilterExpression& FilterExpression::operator=(FilterExpression&&) noexcept = default;

// Setting i to arg-1 lets the loop's ++ land on the target. A target equal to the program size
// ends the loop with the register as the result.
bool FilterExpression::matches(const RecordView& record) const {
    const char* rec = record.data();
    bool r = true;
    const size_t n = d->prog.size();
    for (size_t i = 0; i < n; ++i) {
        const FilterOp& op = d->prog[i];
        switch (op.code) {
        case FilterOp::Test:
            r = d->test(d->conds[size_t(op.arg)], rec);
            break;
        case FilterOp::JumpIfFalse:
            if (!r)
                i = size_t(op.arg) - 1;
            break;
        case FilterOp::JumpIfTrue:
            if (r)
                i = size_t(op.arg) - 1;
            break;
        case FilterOp::Not:
            r = !r;
            break;
        }
    }
    return r;
}

// Gives the tightest range of literals that character conditions on the field at `offset` allow,
// and only for a flat and-chain. The highest lower bound and the lowest upper bound win, and '='
// sets both. Example: F>='B' and F<='M' and F='D' gives 'D' for both.
FilterExpression::Bounds FilterExpression::bounds(int offset) const {
    Bounds out;
    // Case-insensitive literals are upper-cased, so they do not bound the stored bytes; no range
    // is given.
    if (d->caseInsensitive)
        return out;
    const size_t end = d->prog.size();
    for (const FilterOp& op : d->prog) {
        // A flat and-chain holds only Tests and and-jumps to the very end. Any or, not, or nested
        // parenthesis adds another op or jump target, and then no range is given.
        if (op.code != FilterOp::Test && (op.code != FilterOp::JumpIfFalse || size_t(op.arg) != end))
            return out;
    }
    const auto collated = [](const std::string& a, const std::string& b) {
        return compareCollated(reinterpret_cast<const unsigned char*>(a.data()), int(a.size()),
                               reinterpret_cast<const unsigned char*>(b.data()), int(b.size()));
    };
    for (const FilterOp& op : d->prog) {
        if (op.code != FilterOp::Test)
            continue;
        const Condition& c = d->conds[size_t(op.arg)];
        if (c.kind != Condition::Character || c.offset != offset)
            continue;
        if ((c.op == CmpOp::Eq || c.op == CmpOp::Ge || c.op == CmpOp::Gt) &&
            (!out.lower || collated(c.literal, *out.lower) > 0))
            out.lower = c.literal;
        if ((c.op == CmpOp::Eq || c.op == CmpOp::Le || c.op == CmpOp::Lt) &&
            (!out.upper || collated(c.literal, *out.upper) < 0))
            out.upper = c.literal;
    }
    return out;
}

} // namespace dbf
