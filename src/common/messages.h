#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <initializer_list>
#include <iosfwd>
#include <stdexcept>
#include <vector>

// The one seam through which the program talks to the user in modal boxes. Logic calls the free functions
// below; the application installs the widget implementation at start-up and tests install a scripted one.
namespace ui {

enum class Kind {
    Error,        // refused input and failures; OK button
    Warning,      // advisories
    Information,  // completion
    Plain,        // a box without an icon
    Confirmation, // Igen/Nem question
};

class Messenger {
public:
    virtual ~Messenger() = default;
    // Shows a box of any kind but Confirmation and returns when the user closed it.
    virtual void show(Kind kind, const QString& text) = 0;
    // Asks an Igen/Nem question; true for Igen.
    virtual bool confirm(const QString& text) = 0;
    // The same question shown with the warning icon (a risky choice such as a closed period).
    virtual bool confirmWarning(const QString& text) { return confirm(text); }
};

// Raised when the program needs an answer that nobody can give: no messenger installed, or a scripted
// implementation that ran out of prepared answers. Deliberately loud so a test cannot pass by accident.
class Unanswered : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The installed messenger, or a fallback that writes to stderr and throws Unanswered on confirm.
Messenger& messenger();
// Installs `m` (nullptr restores the fallback) and returns the one it replaces.
Messenger* install(Messenger* m);

// Installs a seam implementation for the lifetime of the guard, then restores the previous one.
template <class Seam>
class Installed {
public:
    explicit Installed(Seam& seam) : m_previous(install(&seam)) {}
    ~Installed() { install(m_previous); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

private:
    Seam* m_previous;
};

void error(const QString& text);
void warning(const QString& text);
void information(const QString& text);
void plain(const QString& text);
bool confirm(const QString& text);
bool confirmWarning(const QString& text);

struct Message {
    Kind kind;
    QString text;
    bool operator==(const Message&) const = default;
};

// Readable output in failed test expectations.
std::ostream& operator<<(std::ostream& os, Kind kind);
std::ostream& operator<<(std::ostream& os, const Message& message);

// Records every message, questions included, and answers questions from a queue prepared beforehand.
class ScriptedMessenger final : public Messenger {
public:
    void show(Kind kind, const QString& text) override;
    bool confirm(const QString& text) override; // throws Unanswered when the queue is empty

    void answer(bool yes) { m_answers.push_back(yes); }
    void answer(std::initializer_list<bool> answers) { m_answers.insert(m_answers.end(), answers); }
    std::size_t pendingAnswers() const { return m_answers.size(); }

    const std::vector<Message>& messages() const { return m_messages; }
    QStringList texts() const;
    void clear() { m_messages.clear(); }

private:
    std::vector<Message> m_messages;
    std::deque<bool> m_answers;
};

} // namespace ui
