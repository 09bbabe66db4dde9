#pragma once

#include "messages.h"

#include <QString>
#include <QUrl>

#include <deque>
#include <vector>

// Seams for the two other ways the program reaches beyond its own windows: the directory chooser and
// opening a file or page with the user's default program. Same pattern as the messenger.
namespace ui {

// Where the chooser is placed; the letters are the ones its callers pass.
enum class ChooserMode : char {
    Backup = 'S',  // backup and reading the fund's files
    Restore = 'V', // restore source
    Copy = 'K',    // copy of the dispatch files
};

struct DirectoryChoice {
    bool accepted = false; // closed with OK
    QString directory;     // the directory shown at closing, also after Mégsem (the restore relies on it)
    bool operator==(const DirectoryChoice&) const = default;
};

class DirectoryChooser {
public:
    virtual ~DirectoryChooser() = default;
    virtual DirectoryChoice choose(const QString& caption, ChooserMode mode) = 0;
};

class ExternalOpener {
public:
    virtual ~ExternalOpener() = default;
    // Opens a local file or a web page outside the program; false when nothing could be started.
    virtual bool open(const QUrl& target) = 0;
};

// Installed implementations; without one both throw Unanswered, as there is no one to decide.
DirectoryChooser& directoryChooser();
DirectoryChooser* install(DirectoryChooser* chooser);
ExternalOpener& externalOpener();
ExternalOpener* install(ExternalOpener* opener);

DirectoryChoice chooseDirectory(const QString& caption, ChooserMode mode);
bool openExternal(const QUrl& target);

struct ChooserRequest {
    QString caption;
    ChooserMode mode;
    bool operator==(const ChooserRequest&) const = default;
};

// Records each request and answers from a queue; an empty queue throws Unanswered.
class ScriptedDirectoryChooser final : public DirectoryChooser {
public:
    DirectoryChoice choose(const QString& caption, ChooserMode mode) override;

    void answer(const DirectoryChoice& choice) { m_answers.push_back(choice); }
    std::size_t pendingAnswers() const { return m_answers.size(); }
    const std::vector<ChooserRequest>& requests() const { return m_requests; }

private:
    std::vector<ChooserRequest> m_requests;
    std::deque<DirectoryChoice> m_answers;
};

// Records each target and reports the configured outcome without starting anything.
class ScriptedOpener final : public ExternalOpener {
public:
    bool open(const QUrl& target) override;

    void setSucceeds(bool succeeds) { m_succeeds = succeeds; }
    const std::vector<QUrl>& opened() const { return m_opened; }

private:
    std::vector<QUrl> m_opened;
    bool m_succeeds = true;
};

} // namespace ui
