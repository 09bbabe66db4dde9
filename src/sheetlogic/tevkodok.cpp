/*
 * Keeps two fixed lists of activity codes and picks one by comparing the period text with
 * "2009.09". kodok returns the chosen list, and listan checks whether a code is in it.
 */
#include "tevkodok.h"

namespace tevkodok {

namespace {

// Converts Latin-1 literals into a QStringList in the order given.
QStringList list(std::initializer_list<const char*> codes) {
    QStringList out;
    for (const char* c : codes)
        out << QString::fromLatin1(c);
    return out;
}

} // namespace

const QStringList& kodok(const QString& period) {
    static const QStringList before = list({"1",  "2",  "3a", "3b", "4",  "5",  "6",  "7",  "8a", "8b",
                                            "8c", "9a", "9b", "9c", "9d", "9e", "9f", "10", "11", "12"});
    static const QStringList from2009 =
        list({"1", "2", "3a", "3b", "4", "5", "6", "7", "8a", "8b", "8c", "9b", "9c", "9d", "10", "11", "12", "13"});
    // Periods are "YYYY.MM" texts, so comparing them as strings orders them by date: "2009.08"
    // gets the earlier list, and "2009.09" or any later period gets the other.
    return period >= QLatin1String("2009.09") ? from2009 : before;
}

bool listan(const QString& code, const QString& period) {
    return kodok(period).contains(code);
}

} // namespace tevkodok
