#pragma once

#include <QString>
#include <QStringList>

// The 21 main groups of diseases, each item ending in its BNO code range in parentheses.
namespace bnocsoport {

// The items in list order, as the fund names them (the gaps between ranges are theirs).
const QStringList& groups();

struct Range {
    QString bncs1; // lowest BNO code of the group: the range's first code + "00"
    QString bncs2; // highest: the range's last code + "99"
};

// The range of an item; trailing spaces after the closing parenthesis do not count.
Range range(const QString& item);

} // namespace bnocsoport
