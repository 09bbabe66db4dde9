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

// `arguments` as the program got them (the program first), read before the window system starts, so
// that a mistake is named and ends the program with or without a display. The window system's own
// options (`-platform offscreen`, `-style=fusion`, ...) are let through with their values for
// QApplication to take. --help and --version win over anything else on the line.
Options parse(const QStringList& arguments);

// The texts printed for --help (`program` is the name it was started by) and --version.
QString helpText(const QString& program, const QString& userDataDirectory);
QString versionText();

} // namespace commandline
