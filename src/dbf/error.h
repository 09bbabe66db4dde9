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

} // namespace dbf
