#include "archiver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <sys/stat.h>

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
    // What arj writes (an archive of the tables, the tables unpacked) is private to the account.
    process.setChildProcessModifier([] { ::umask(077); });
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

std::optional<std::vector<Entry>> parseListing(const QString& text) {
    // Between two rules of dashes: "001) Lap.dbf", right below it " 11 UNIX   <original> <compressed> ...",
    // then the optional DTA/DTC time lines; after the second rule arj's total: "     3 files   <original> ...".
    static const QRegularExpression rule(QStringLiteral("^-{12} -{10} -{10} -{5}"));
    static const QRegularExpression nameLine(QStringLiteral("^(\\d{3,})\\) (.+)$"));
    static const QRegularExpression sizeLine(QStringLiteral("^\\s*\\d+\\s+\\S+\\s+(\\d+)\\s+\\d+\\s"));
    static const QRegularExpression timeLine(QStringLiteral("^\\s+DT[AC]\\s+\\S+ \\S+\\s*$"));
    static const QRegularExpression totalLine(QStringLiteral("^\\s*(\\d+) files?\\s+(\\d+)\\s+\\d+\\s"));
    enum class Part { Before, Entries, Total, After };
    Part part = Part::Before;
    std::vector<Entry> entries;
    bool sizeDue = false; // a name line was read; its size line must come next
    qint64 sum = 0;
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        switch (part) {
        case Part::Before:
            // The archive's own comment may stand here; it is never taken for entries.
            if (rule.match(line).hasMatch())
                part = Part::Entries;
            break;
        case Part::Entries: {
            if (sizeDue) {
                const auto size = sizeLine.match(line);
                if (!size.hasMatch())
                    return std::nullopt; // an entry's comment, or a line of another kind
                entries.back().size = size.captured(1).toLongLong();
                sum += entries.back().size;
                sizeDue = false;
            } else if (const auto name = nameLine.match(line); name.hasMatch()) {
                // Numbered in order from 1: a gap or a repeat is a listing we do not understand.
                if (name.captured(1).toLongLong() != qint64(entries.size()) + 1)
                    return std::nullopt;
                entries.push_back({name.captured(2), 0});
                sizeDue = true;
            } else if (rule.match(line).hasMatch()) {
                part = Part::Total;
            } else if (!timeLine.match(line).hasMatch()) {
                return std::nullopt;
            }
            break;
        }
        case Part::Total: {
            const auto total = totalLine.match(line);
            if (!total.hasMatch() || total.captured(1).toLongLong() != qint64(entries.size()) ||
                total.captured(2).toLongLong() != sum)
                return std::nullopt;
            part = Part::After;
            break;
        }
        case Part::After:
            if (!line.trimmed().isEmpty())
                return std::nullopt;
            break;
        }
    }
    if (part != Part::After)
        return std::nullopt;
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
