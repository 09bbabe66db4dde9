/*
 * Reads the program's arguments into an Options value without starting the window system, and
 * builds the texts for --help and --version. parse walks the arguments after the program name
 * once. It takes --home with its value, skips the window-system options that windowSystemOption
 * recognises together with their values, and turns anything else into an error. Only the first
 * error is kept. A help or version request found anywhere on the line replaces the result at the
 * end.
 */
#include "commandline.h"

#include "data/contract.h"

namespace commandline {

namespace {

// The options QApplication takes out of the command line itself, with one dash or two.
enum class WindowOption { None, Alone, WithValue };

// Anything that does not start with a dash is None. Once one or two dashes are stripped, three
// cases remain. A name with an attached value whose name takes a value is Alone, because nothing
// follows it. A bare name that takes a value is WithValue, so the caller also skips the next
// argument. A flag in `alone` is Alone. Examples: "--platform" gives WithValue, "-style=fusion"
// gives Alone, "-sync=1" gives None, so parse reports it as an unknown option.
WindowOption windowSystemOption(const QString& argument) {
    static const QStringList withValue = {QStringLiteral("platform"),
                                          QStringLiteral("platformpluginpath"),
                                          QStringLiteral("platformtheme"),
                                          QStringLiteral("plugin"),
                                          QStringLiteral("qwindowgeometry"),
                                          QStringLiteral("qwindowicon"),
                                          QStringLiteral("qwindowtitle"),
                                          QStringLiteral("session"),
                                          QStringLiteral("display"),
                                          QStringLiteral("geometry"),
                                          QStringLiteral("title"),
                                          QStringLiteral("icon"),
                                          QStringLiteral("name"),
                                          QStringLiteral("style"),
                                          QStringLiteral("stylesheet"),
                                          QStringLiteral("qmljsdebugger")};
    static const QStringList alone = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                      QStringLiteral("nograb"),  QStringLiteral("dograb"),
                                      QStringLiteral("sync"),    QStringLiteral("testability")};
    QString name = argument;
    if (name.startsWith(QLatin1String("--")))
        name.remove(0, 2);
    else if (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    else
        return WindowOption::None;
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    if (equals > 0)
        return withValue.contains(name.left(equals)) ? WindowOption::Alone : WindowOption::None;
    if (withValue.contains(name))
        return WindowOption::WithValue;
    return alone.contains(name) ? WindowOption::Alone : WindowOption::None;
}

} // namespace

Options parse(const QStringList& arguments) {
    Options options;
    // The first help or version request is kept apart from options.action, so a later error cannot
    // replace it and it can override an error at the end.
    Action info = Action::Run;
    // Only the first failure is recorded; later failures leave the action and the message
    // untouched.
    const auto fail = [&options](const QString& message) {
        if (options.action != Action::Error) {
            options.action = Action::Error;
            options.error = message;
        }
    };
    const QString homeOption = QStringLiteral("--home");
    // The loop starts at 1 to skip the program name, so an empty list, or one holding only the
    // program, gives Run.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("-h") || a == QLatin1String("--help") || a == QLatin1String("-?")) {
            if (info == Action::Run)
                info = Action::Help;
        } else if (a == QLatin1String("-v") || a == QLatin1String("--version")) {
            if (info == Action::Run)
                info = Action::Version;
        } else if (a == homeOption || a.startsWith(homeOption + QLatin1Char('='))) {
            QString value;
            if (a == homeOption) {
                // A --home at the very end has no value: the loop fails and continue skips the
                // value checks below.
                if (i + 1 >= arguments.size()) {
                    fail(QStringLiteral("A --home kapcsoló után meg kell adni a könyvtárat."));
                    continue;
                }
                // Advancing i consumes the next argument as the directory, even when that argument
                // begins with a dash.
                value = arguments.at(++i);
            } else {
                // For "--home=/data" this takes the text after the seven characters of "--home=".
                // A bare "--home=" yields an empty value and fails below.
                value = a.mid(homeOption.size() + 1);
            }
            if (value.isEmpty()) {
                fail(QStringLiteral("A --home kapcsoló után meg kell adni a könyvtárat."));
            } else if (options.homeGiven && value != options.home) {
                fail(QStringLiteral("A --home kapcsoló csak egyszer adható meg."));
            } else {
                options.homeGiven = true;
                options.home = value;
            }
        } else if (const WindowOption w = windowSystemOption(a); w != WindowOption::None) {
            // Skipping here keeps the value, such as "offscreen" after "-platform", from reaching
            // the last branch and failing as an extra argument.
            if (w == WindowOption::WithValue)
                ++i; // its value; QApplication reads both
        } else if (a.startsWith(QLatin1Char('-'))) {
            fail(QStringLiteral("Ismeretlen kapcsoló: %1").arg(a));
        } else {
            fail(QStringLiteral("Fölösleges argumentum: %1").arg(a));
        }
    }
    // A help or version request wins over any error, and the error text is cleared so that no
    // stale message goes with it.
    if (info != Action::Run) {
        options.action = info;
        options.error.clear();
    }
    return options;
}

QString helpText(const QString& program, const QString& userDataDirectory) {
    // An empty user data directory is replaced by a placeholder, so the last line of the help is
    // never blank.
    const QString user = userDataDirectory.isEmpty() ? QStringLiteral("(nem állapítható meg)") : userDataDirectory;
    return QStringLiteral("Használat: %1 [kapcsolók]\n"
                          "\n"
                          "Otthoni szakápolás elszámolása: az elszámolási lapok rögzítése, ellenőrzése és\n"
                          "havi jelentése az egészségbiztosítási pénztárnak, a listák nyomtatása és az\n"
                          "adatok mentése.\n"
                          "\n"
                          "Kapcsolók:\n"
                          "  --home KÖNYVTÁR  A munkakönyvtár és az adatkönyvtár (DATA) helye.\n"
                          "  -h, --help       Ez a súgó.\n"
                          "  -v, --version    A program verziója.\n"
                          "\n"
                          "A --home nélkül a munkakönyvtár a program könyvtára, ha az írható (hordozható\n"
                          "példány); a telepített program az első indításkor létrehozott felhasználói\n"
                          "adatkönyvtárat használja:\n"
                          "  %2\n")
        .arg(program, user);
}

QString versionText() {
    return QStringLiteral("Velmora %1 – otthoni szakápolás elszámolása\n").arg(QLatin1String(contract::kVersion));
}

} // namespace commandline
