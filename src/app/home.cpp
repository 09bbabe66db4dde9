/*
 * Picks the program's home directory and creates it private to the account. `facts` gathers this
 * run's state, `choose` ranks --home first, then a writable program directory that is not an
 * installed layout, then the per-user folder, and `makeHome` creates the choice through
 * `makePrivateDirectory`. `installedLayout` and `helpPage` both rest on `sharedDirectory`, so a
 * build with no shared relative path never counts as installed.
 */
#include "home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <sys/stat.h>

// Set by the build from the install layout: the shared folder as seen from the executable's folder.
#ifndef VELMORA_SHARED_RELATIVE
#define VELMORA_SHARED_RELATIVE ""
#endif
#ifndef VELMORA_APP_ID
#define VELMORA_APP_ID "velmora"
#endif

namespace home {

namespace {

const QString kHelpPage = QStringLiteral("help/otthon.html");

} // namespace

Choice choose(const Facts& facts) {
    if (facts.optionGiven)
        return {QDir::cleanPath(QDir(facts.option).absolutePath()), Source::Option};
    // A writable program directory with the help page under its shared folder counts as installed
    // and falls through to the user data folder.
    if (!facts.installed && facts.programDirectoryWritable && !facts.programDirectory.isEmpty())
        return {QDir::cleanPath(QDir(facts.programDirectory).absolutePath()), Source::ProgramDirectory};
    // An empty user data folder gives an empty directory, which main reports as an error before
    // creating anything.
    if (facts.userDataDirectory.isEmpty())
        return {QString(), Source::UserData};
    return {QDir::cleanPath(QDir(facts.userDataDirectory).absolutePath()), Source::UserData};
}

Facts facts(bool optionGiven, const QString& option) {
    Facts f;
    f.optionGiven = optionGiven;
    f.option = option;
    f.programDirectory = QCoreApplication::applicationDirPath();
    f.programDirectoryWritable = QFileInfo(f.programDirectory).isWritable();
    f.installed = installedLayout(f.programDirectory);
    f.userDataDirectory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return f;
}

QString describe(Source source) {
    switch (source) {
    case Source::Option:
        return QStringLiteral("a --home kapcsoló");
    case Source::ProgramDirectory:
        return QStringLiteral("a program könyvtára (hordozható példány)");
    case Source::UserData:
        break;
    }
    return QStringLiteral("a felhasználó adatkönyvtára");
}

QString sharedDirectory(const QString& programDirectory) {
    const QString relative = QStringLiteral(VELMORA_SHARED_RELATIVE);
    if (relative.isEmpty() || programDirectory.isEmpty())
        return QString();
    return QDir::cleanPath(QDir(programDirectory).filePath(relative));
}

bool installedLayout(const QString& programDirectory) {
    const QString shared = sharedDirectory(programDirectory);
    return !shared.isEmpty() && QFileInfo::exists(QDir(shared).filePath(kHelpPage));
}

QString helpPage(const QString& programDirectory) {
    const QString beside = QDir(programDirectory).filePath(kHelpPage);
    // The page beside the executable wins even in an installed layout, and that path is also
    // returned when the layout is not installed, whether or not the file exists.
    if (QFileInfo::exists(beside) || !installedLayout(programDirectory))
        return beside;
    return QDir(sharedDirectory(programDirectory)).filePath(kHelpPage);
}

bool makePrivateDirectory(const QString& path) {
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    QString at = absolute;
    // Walks upward and collects each missing folder, outermost first; the loop stops at the root,
    // whose parent is itself.
    while (!QFileInfo(at).exists()) {
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            break;
        at = up;
    }
    for (const QString& dir : missing) {
        // EEXIST is accepted, so a folder that appears between the existence check and mkdir does
        // not fail the call.
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // A path that exists but is a regular file gives false here.
    return QFileInfo(absolute).isDir();
}

bool makeHome(const Choice& choice) {
    if (!makePrivateDirectory(choice.directory))
        return false;
    // Only the per-user home is narrowed again, since it may already exist with wider rights; the
    // chmod result is not checked.
    if (choice.source == Source::UserData)
        ::chmod(QFile::encodeName(choice.directory).constData(), 0700);
    return true;
}

QString desktopEntry() {
    return QStringLiteral(VELMORA_APP_ID);
}

} // namespace home
