#pragma once

#include <QString>

// Where the program keeps its working directories and its Data directory (the home), and where the
// installed program finds its shared files.
namespace home {

enum class Source {
    Option,           // --home DIR
    ProgramDirectory, // a portable copy: the program's own directory, when it may write there
    UserData,         // the per-user data folder of an installed program
};

// What the choice depends on, gathered from the running program by `facts`.
struct Facts {
    bool optionGiven = false;
    QString option; // the --home value, as typed
    QString programDirectory;
    bool programDirectoryWritable = false;
    bool installed = false; // the program runs from its installed place (see `installedLayout`)
    QString userDataDirectory;
};

struct Choice {
    QString directory; // absolute
    Source source = Source::UserData;
};

// --home first; then the program's directory when it is writable and not an installed program's;
// otherwise the per-user data folder.
Choice choose(const Facts& facts);

// The facts of this run; the user data folder is QStandardPaths' AppDataLocation.
Facts facts(bool optionGiven, const QString& option);

// How the home was chosen, for the paths window.
QString describe(Source source);

// The shared files of an installed program, relative to the directory of its executable; empty when the
// build has no install layout.
QString sharedDirectory(const QString& programDirectory);

// True when `programDirectory` has the installed layout around it (the shared folder with the help page), so
// that a writable system directory (root's view of /usr) is never taken for a portable copy.
bool installedLayout(const QString& programDirectory);

// The help page: beside the executable in a portable copy or a build, in the shared folder when installed.
QString helpPage(const QString& programDirectory);

// Makes `path` and every missing folder above it private to the account (0700): the folders hold health
// data. Folders that exist keep their rights. False when it cannot be made.
bool makePrivateDirectory(const QString& path);

// Makes the chosen home: a per-user home is narrowed to the account even when it exists with wider
// rights (it was made by an older version); a --home or portable folder keeps the rights it has.
bool makeHome(const Choice& choice);

// The name of the installed desktop entry (without ".desktop"), which also names the icon.
QString desktopEntry();

} // namespace home
