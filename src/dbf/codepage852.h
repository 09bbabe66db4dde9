#pragma once

#include <QString>
#include <string>
#include <string_view>

// Code page 852 (DOS Latin-2) by a static table, so it works wherever Qt is built without ICU.
namespace dbf::cp852 {

QChar toUnicode(unsigned char byte);
// The Hungarian mistypes õ, û, Õ, Û (from Latin-1 keyboards) become ő, ű, Ő, Ű; other characters
// outside the code page become '?'.
unsigned char fromUnicode(QChar ch);

QString decode(std::string_view bytes);
std::string encode(QStringView text);
// Like encode(), but false (with the first character it cannot store in `unmappable`) when a character
// is outside the code page, so that nothing is stored as '?'.
bool encodeExact(QStringView text, std::string& out, QChar* unmappable = nullptr);

// Collation weight of a byte for index order: letters ordered as Hungarian readers expect (accented
// letters beside their base letter, case folded); digits and punctuation keep their ASCII order.
unsigned char collationWeight(unsigned char byte);

} // namespace dbf::cp852
