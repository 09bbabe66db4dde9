#pragma once

#include <QString>

#include <ostream>

// Failed expectations show QStrings as text rather than as bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
