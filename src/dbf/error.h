#pragma once

#include <QString>
#include <stdexcept>

namespace dbf {

// Every engine failure: a readable message, in English, for the caller to log or replace with its own text.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A failed allocation or thread start: the files are whole, so it is no damage and a restore would not
// help; the program tells the clerk once and ends cleanly (or leaves the table read only).
class OutOfMemory : public Error {
public:
    // `where`: the file or the work that did not fit, shown in brackets; may be empty.
    explicit OutOfMemory(const QString& where = {}) : Error(text(where)) {}
    static QString text(const QString& where = {}) {
        return QStringLiteral("Nincs elég memória a program futásához%1. Zárjon be más programokat, majd indítsa "
                              "újra a programot! Az adatállományok épek, visszatöltésre nincs szükség.")
            .arg(where.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(where));
    }
};

} // namespace dbf
