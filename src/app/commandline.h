#pragma once

#include <QString>
#include <QStringList>

// The program's command line, read without a window system so that --help and --version answer even
// where no display is available.
namespace commandline {

enum class Action { Run, Help, Version, Error };

struct Options {
    Action action = Action::Run;
    bool homeGiven = false;
    QString home;
    QString error; // Action::Error: what is wrong, in a sentence
};

// `arguments` as QCoreApplication::arguments() gives them (the program first). --help and --version win
// over anything else on the line, so they answer even beside options only the window system knows.
Options parse(const QStringList& arguments);

// The texts printed for --help (`program` is the name it was started by) and --version.
QString helpText(const QString& program, const QString& userDataDirectory);
QString versionText();

} // namespace commandline
