/*
 * Routes every user-facing box through one process-wide Messenger pointer. The free functions ask
 * messenger() for the installed implementation. While none is installed, they get a file-local
 * fallback that logs through qWarning and throws Unanswered for any question. install swaps the
 * pointer and returns the previous one, so a caller such as the Installed guard can restore it.
 * ScriptedMessenger records each shown message and question in order, and answers questions from a
 * queue filled beforehand with answer().
 */
#include "messages.h"

#include <QtGlobal>

#include <ostream>

namespace ui {

namespace {

// Used before the application installs its dialogs and by command-line tools: nothing is lost silently,
// and nothing is decided for the user.
class FallbackMessenger final : public Messenger {
public:
    // Kind::Confirmation reaches this only if a caller passes it to show directly; it is then
    // logged like the rest.
    void show(Kind kind, const QString& text) override { qWarning("%s: %s", kindName(kind), qUtf8Printable(text)); }
    bool confirm(const QString& text) override {
        // Throwing rather than returning false keeps code from going ahead on a "no" that nobody
        // gave.
        throw Unanswered("no messenger installed to answer: " + text.toStdString());
    }

    static const char* kindName(Kind kind) {
        switch (kind) {
        case Kind::Error:
            return "error";
        case Kind::Warning:
            return "warning";
        case Kind::Information:
            return "information";
        case Kind::Plain:
            return "message";
        case Kind::Confirmation:
            return "confirmation";
        }
        // Reached only for a value outside the five enumerators, such as a cast integer.
        return "?";
    }
};

FallbackMessenger fallback;
Messenger* installed = nullptr;

} // namespace

Messenger& messenger() {
    // Looked up on every call, so an install takes effect from the next message on.
    return installed ? *installed : fallback;
}

Messenger* install(Messenger* m) {
    Messenger* previous = installed;
    // No ownership is taken: the caller keeps the object alive while it is installed.
    installed = m;
    return previous;
}

void error(const QString& text) {
    messenger().show(Kind::Error, text);
}

void warning(const QString& text) {
    messenger().show(Kind::Warning, text);
}

void information(const QString& text) {
    messenger().show(Kind::Information, text);
}

void plain(const QString& text) {
    messenger().show(Kind::Plain, text);
}

bool confirm(const QString& text) {
    return messenger().confirm(text);
}

bool confirmWarning(const QString& text) {
    // Goes through the virtual confirmWarning, which neither the fallback nor ScriptedMessenger
    // overrides, so both treat it exactly like confirm.
    return messenger().confirmWarning(text);
}

std::ostream& operator<<(std::ostream& os, Kind kind) {
    // Reuses the fallback's names, so test output and log lines spell kinds the same way.
    return os << FallbackMessenger::kindName(kind);
}

std::ostream& operator<<(std::ostream& os, const Message& message) {
    return os << message.kind << " \"" << message.text.toStdString() << '"';
}

void ScriptedMessenger::show(Kind kind, const QString& text) {
    m_messages.push_back({kind, text});
}

bool ScriptedMessenger::confirm(const QString& text) {
    // The question is recorded before the queue is checked, so messages() shows it even when
    // Unanswered is thrown.
    m_messages.push_back({Kind::Confirmation, text});
    if (m_answers.empty())
        throw Unanswered("no scripted answer for the question: " + text.toStdString());
    // Answers are consumed first in, first out: after answer({true, false}), the first confirm
    // returns true, the second false, and a third throws.
    const bool yes = m_answers.front();
    m_answers.pop_front();
    return yes;
}

// Keeps the recorded order and drops the kinds, so question texts appear alongside shown messages.
QStringList ScriptedMessenger::texts() const {
    QStringList result;
    for (const Message& m : m_messages)
        result << m.text;
    return result;
}

} // namespace ui
