#pragma once

#include <QString>
#include <string>
#include <string_view>

// Code page 852 (DOS Latin-2) by a static table, so it works wherever Qt is built without ICU.
namespace dbf::cp852 {

QChar toUnicode(unsigned char byte);
// Characters outside the code page become '?'.
unsigned char fromUnicode(QChar ch);

QString decode(std::string_view bytes);
std::string encode(QStringView text);

// Collation weight of a byte for index order: the "HUN cp852" language driver's (see collation.h).
unsigned char collationWeight(unsigned char byte);

} // namespace dbf::cp852
