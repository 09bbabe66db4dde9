#include "backup/exitbackup.h"
#include "commandline.h"
#include "common/clock.h"
#include "common/messages.h"
#include "conventions.h"
#include "data/context.h"
#include "data/datalock.h"
#include "fokep.h"
#include "home.h"
#include "messagebox.h"
#include "sql/database.h"
#include "startup.h"
#include "termsignal.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>
#include <cstdio>
#include <exception>
#include <optional>
#include <sys/stat.h>

namespace {

QStringList rawArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void print(FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv) {
    // Whatever the program writes (tables, indexes, backups, lists, dispatch files, what arj unpacks) is
    // private to the account: the tables hold patients' health data.
    ::umask(077);
    std::set_terminate(startup::lastResort);
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));

    // The command line is read before the window system is touched: --help and --version answer, and a
    // mistake is named, with or without a display.
    const QStringList raw = rawArguments(argc, argv);
    const QString program = QFileInfo(raw.value(0, QStringLiteral("velmora"))).fileName();
    const commandline::Options options = commandline::parse(raw);
    switch (options.action) {
    case commandline::Action::Help:
        print(stdout,
              commandline::helpText(program, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
        return 0;
    case commandline::Action::Version:
        print(stdout, commandline::versionText());
        return 0;
    case commandline::Action::Error:
        print(stderr, options.error + QStringLiteral("\nSegítség: %1 --help\n").arg(program));
        return 2;
    case commandline::Action::Run:
        break; // the window system's own options are taken out by QApplication
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(home::desktopEntry());
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));

    // Standard buttons and dialogs in Hungarian.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Hungarian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    ui::installWidgets();
    conventions::install(app);
    try {
        appclock::today(); // a malformed VELMORA_TODAY is reported before anything is touched
    } catch (const std::exception& e) {
        ui::error(QString::fromLocal8Bit(e.what()));
        return 2;
    }

    // The home holds the working directories and the Data directory; it is made on the first start.
    const home::Choice chosen = home::choose(home::facts(options.homeGiven, options.home));
    if (chosen.directory.isEmpty()) {
        ui::error(QStringLiteral("Nem állapítható meg a felhasználó adatkönyvtára; a munkakönyvtárat a --home "
                                 "kapcsolóval lehet megadni."));
        return 2;
    }
    if (!home::makeHome(chosen)) {
        ui::error(
            QStringLiteral("Nem lehet a %1 könyvtárat létrehozni").arg(QDir::toNativeSeparators(chosen.directory)));
        return 2;
    }
    QDir::setCurrent(chosen.directory);

    Context ctx;
    ctx.gdir = chosen.directory;
    ctx.homeSource = home::describe(chosen.source);
    const QString dataDirectory = QDir(ctx.gdir).filePath(QStringLiteral("DATA"));
    home::makePrivateDirectory(dataDirectory);
    ctx.kadat = QDir(ctx.gdir).filePath(QStringLiteral("DATA"));

    // Held until the program ends: a second program on the same Data directory stops here.
    const auto lock = startup::lockDataDirectory(dataDirectory);
    if (!lock)
        return 1;

    sql::Database db(dataDirectory);
    ctx.db = &db;
    int code = 0;
    bool quiet = false;
    // Kept to the very end: a SIGTERM during the generation below does not cut it short. Taken over only
    // once the main window runs: before that (login, period) a SIGTERM ends the program as it always did.
    std::optional<TermSignal> term;
    {
        Tfokep window(ctx);
        if (startup::run(window, ctx, startup::dialogs(&window)) == startup::Result::Quit)
            return 0;
        window.setAskAtExit(true);
        term.emplace();
        QObject::connect(&*term, &TermSignal::received, &window, &Tfokep::endBySignal);
        window.restoreGeometrySettings();
        window.showMaximized();
        code = QApplication::exec();
        quiet = window.endedBySignal();
    }
    db.closeAll();
    // The window is gone; the generation is written while the Data directory is still locked.
    backup::generationAtExit(ctx, quiet);
    return code;
}
