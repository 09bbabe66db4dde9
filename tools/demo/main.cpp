// velmora-demo --home DIR [--years N] [--seed S] [--sheets-per-month M] [--until YYYY.MM]
// Writes DIR/DATA for the invented provider: the county fund's files and, with --years, years of sheets.

#include "generator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <cstdio>
#include <exception>

namespace {

// An absent option leaves `out` untouched and counts as success. A present option must parse
// wholly as an integer, otherwise the function returns false.
bool readInt(const QCommandLineParser& parser, const QString& name, qlonglong& out) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    out = parser.value(name).toLongLong(&ok);
    return ok;
}

} // namespace

// Exit code 2 means a usage error or std::invalid_argument, 1 means any other exception, and 0
// means success.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-demo"));
    QTextStream err(stderr);
    QTextStream out(stdout);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a Velmora home directory with invented demonstration data into DIR/DATA."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("home"), QStringLiteral("The home directory to write."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("years"),
                      QStringLiteral("Years of sheets up to --until (default 0: the fund's "
                                     "files only)."),
                      QStringLiteral("N")});
    parser.addOption(
        {QStringLiteral("seed"), QStringLiteral("Seed of the invented data (default 1)."), QStringLiteral("S")});
    parser.addOption(
        {QStringLiteral("sheets-per-month"), QStringLiteral("Sheets of a month (default 250)."), QStringLiteral("M")});
    parser.addOption({QStringLiteral("until"), QStringLiteral("The last period (default: the month before today)."),
                      QStringLiteral("YYYY.MM")});
    // process() handles --help and rejects unknown options by printing a message and exiting.
    parser.process(app);

    if (!parser.isSet(QStringLiteral("home"))) {
        err << "velmora-demo: --home DIR is required\n";
        return 2;
    }
    demo::Options options;
    // These start at the Options defaults, so an option that is not given keeps its default. Range
    // checks are left to validate() inside the generator.
    qlonglong years = options.years, seed = qlonglong(options.seed), sheets = options.sheetsPerMonth;
    if (!readInt(parser, QStringLiteral("years"), years) || !readInt(parser, QStringLiteral("seed"), seed) ||
        !readInt(parser, QStringLiteral("sheets-per-month"), sheets)) {
        err << "velmora-demo: --years, --seed and --sheets-per-month take whole numbers\n";
        return 2;
    }
    options.years = int(years);
    options.seed = uint64_t(seed);
    options.sheetsPerMonth = int(sheets);
    // This is empty when --until is absent, which selects the month before today.
    options.until = parser.value(QStringLiteral("until"));

    try {
        QElapsedTimer timer;
        timer.start();
        const QString home = parser.value(QStringLiteral("home"));
        const demo::Summary s = demo::writeHome(home, options);
        out << "velmora-demo: " << home << "/DATA: the fund's files of provider " << demo::providerCode();
        // The sheet part is printed only when at least one sheet was written.
        if (s.sheets > 0) {
            out << "; " << s.firstPeriod << "-" << s.lastPeriod << ": " << s.sheets << " sheets, " << s.visits
                << " visits, " << s.patients << " patients, " << s.doctors << " doctors, " << s.staff << " staff, "
                << s.closedPeriods << " closed periods";
        }
        out << " (" << timer.elapsed() << " ms)\n";
    } catch (const std::invalid_argument& e) {
        err << "velmora-demo: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        err << "velmora-demo: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
