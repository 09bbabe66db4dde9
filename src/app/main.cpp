#include "common/clock.h"
#include "common/messages.h"
#include "conventions.h"
#include "data/context.h"
#include "fokep.h"
#include "messagebox.h"
#include "sql/database.h"
#include "startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));

    // Standard buttons and dialogs in Hungarian.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Hungarian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Otthoni szakápolás elszámolása"));
    parser.addHelpOption();
    const QCommandLineOption homeOption(QStringLiteral("home"),
                                        QStringLiteral("A munkakönyvtár és az adatkönyvtár (DATA) helye."),
                                        QStringLiteral("DIR"));
    parser.addOption(homeOption);
    parser.process(app);

    ui::installWidgets();
    conventions::install(app);
    try {
        appclock::today(); // a malformed VELMORA_TODAY is reported before anything is touched
    } catch (const std::exception& e) {
        ui::error(QString::fromLocal8Bit(e.what()));
        return 2;
    }

    Context ctx;
    QString dataDirectory;
    if (parser.isSet(homeOption)) {
        const QString home = QDir(parser.value(homeOption)).absolutePath();
        if (!QDir().mkpath(home)) {
            ui::error(QStringLiteral("Nem lehet a %1 könyvtárat létrehozni").arg(QDir::toNativeSeparators(home)));
            return 2;
        }
        QDir::setCurrent(home);
        ctx.gdir = home;
        dataDirectory = QDir(home).filePath(QStringLiteral("DATA"));
    } else {
        ctx.gdir = QDir::currentPath();
        dataDirectory = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("DATA"));
    }
    QDir().mkpath(dataDirectory);
    ctx.kadat = QDir(ctx.gdir).filePath(QStringLiteral("DATA"));

    sql::Database db(dataDirectory);
    ctx.db = &db;
    int code = 0;
    {
        Tfokep window(ctx);
        if (startup::run(window, ctx, startup::dialogs(&window)) == startup::Result::Quit)
            return 0;
        window.restoreGeometrySettings();
        window.showMaximized();
        code = QApplication::exec();
    }
    db.closeAll();
    return code;
}
