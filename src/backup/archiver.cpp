#include "archiver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>

namespace archiver {

namespace {

double g_seconds = 0;

struct Run {
    bool ok = false; // started and ended normally with status 0
    QString output;
};

Run run(const QStringList& arguments, const QString& workDir) {
    QProcess process;
    process.setProgram(program());
    process.setArguments(arguments);
    process.setWorkingDirectory(workDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // arj asks on its input when in doubt; with nothing to read it cannot hang on a question.
    process.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                loop.quit();
        });
        process.start();
        if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        process.start();
        process.waitForFinished(-1);
    }
    g_seconds += double(timer.nsecsElapsed()) / 1e9;
    Run r;
    r.output = QString::fromLocal8Bit(process.readAll());
    r.ok = process.error() != QProcess::FailedToStart && process.exitStatus() == QProcess::NormalExit &&
           process.state() == QProcess::NotRunning && process.exitCode() == 0;
    return r;
}

} // namespace

QString program() {
    const QString configured = qEnvironmentVariable("VELMORA_ARJ");
    return configured.isEmpty() ? QStringLiteral("arj") : configured;
}

bool create(const QString& archive, const QStringList& files, const QString& workDir) {
    // a: add, -e: without paths, -i: no progress indicator, -y: no questions.
    QStringList args = {QStringLiteral("a"), QStringLiteral("-e"), QStringLiteral("-i"), QStringLiteral("-y"), archive};
    args += files;
    return run(args, workDir).ok;
}

std::optional<std::vector<Entry>> list(const QString& archive, const QString& workDir) {
    const Run r = run({QStringLiteral("v"), QStringLiteral("-y"), archive}, workDir);
    if (!r.ok)
        return std::nullopt;
    return parseListing(r.output);
}

bool extract(const QString& archive, const QString& directory, const QString& workDir) {
    QString target = directory;
    if (!target.endsWith(u'/'))
        target += u'/';
    return run({QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-i"), archive, target}, workDir).ok;
}

std::vector<Entry> parseListing(const QString& text) {
    // "001) Lap.dbf" and below it " 11 UNIX   <original> <compressed> ..."
    static const QRegularExpression nameLine(QStringLiteral("^\\d{3,}\\) (.*)$"));
    static const QRegularExpression sizeLine(QStringLiteral("^\\s*\\d+\\s+\\S+\\s+(\\d+)\\s+\\d+\\s"));
    std::vector<Entry> entries;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const auto name = nameLine.match(line);
        if (!name.hasMatch())
            continue;
        const auto size = sizeLine.match(lines[i + 1]);
        if (!size.hasMatch())
            continue;
        entries.push_back({name.captured(1), size.captured(1).toLongLong()});
        ++i;
    }
    return entries;
}

bool plainName(const QString& name) {
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':') && name != u"." &&
           name != u"..";
}

double secondsSpent() {
    return g_seconds;
}

} // namespace archiver
