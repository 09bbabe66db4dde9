/*
 * Keeps the installed directory chooser and external opener as plain pointers; each call goes to
 * the installed object or, when there is none, to a fallback that throws Unanswered. install()
 * returns the previous pointer so that a caller can put it back; this code deletes nothing, so an
 * installed object must outlive its installation. The scripted versions record each call for
 * tests.
 */
#include "desktop.h"

namespace ui {

namespace {

DirectoryChooser* installedChooser = nullptr;
ExternalOpener* installedOpener = nullptr;

class FallbackChooser final : public DirectoryChooser {
public:
    DirectoryChoice choose(const QString& caption, ChooserMode) override {
        throw Unanswered("no directory chooser installed for: " + caption.toStdString());
    }
};

class FallbackOpener final : public ExternalOpener {
public:
    bool open(const QUrl& target) override {
        throw Unanswered("no opener installed for: " + target.toString().toStdString());
    }
};

// These file-scope objects let the accessors return a reference even when nothing is installed.
FallbackChooser fallbackChooser;
FallbackOpener fallbackOpener;

} // namespace

DirectoryChooser& directoryChooser() {
    return installedChooser ? *installedChooser : fallbackChooser;
}

// Installing nullptr brings the fallback back.
DirectoryChooser* install(DirectoryChooser* chooser) {
    DirectoryChooser* previous = installedChooser;
    installedChooser = chooser;
    return previous;
}

ExternalOpener& externalOpener() {
    return installedOpener ? *installedOpener : fallbackOpener;
}

ExternalOpener* install(ExternalOpener* opener) {
    ExternalOpener* previous = installedOpener;
    installedOpener = opener;
    return previous;
}

DirectoryChoice chooseDirectory(const QString& caption, ChooserMode mode) {
    return directoryChooser().choose(caption, mode);
}

bool openExternal(const QUrl& target) {
    return externalOpener().open(target);
}

// The request is recorded before the queue is checked, so requests() also lists a request that
// then threw.
DirectoryChoice ScriptedDirectoryChooser::choose(const QString& caption, ChooserMode mode) {
    m_requests.push_back({caption, mode});
    if (m_answers.empty())
        throw Unanswered("no scripted directory for the chooser: " + caption.toStdString());
    // Answers are used in the order they were queued.
    DirectoryChoice choice = m_answers.front();
    m_answers.pop_front();
    return choice;
}

bool ScriptedOpener::open(const QUrl& target) {
    m_opened.push_back(target);
    return m_succeeds;
}

} // namespace ui
