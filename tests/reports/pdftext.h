#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Reads a written PDF back with poppler's command-line tools, as a reader of the file would see it.
namespace pdftext {

inline QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of every page, in reading order; pages are separated by form feeds.
inline QString text(const QString& pdf) {
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

inline QStringList pages(const QString& pdf) {
    QStringList out = text(pdf).split(QChar(0x0C));
    if (!out.isEmpty() && out.back().trimmed().isEmpty())
        out.pop_back();
    return out;
}

inline int pageCount(const QString& pdf) {
    const QRegularExpression pagesLine(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto m = pagesLine.match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The first page's size in points as pdfinfo reports it (A4 portrait is about 595 x 842).
inline QSizeF pageSize(const QString& pdf) {
    const QRegularExpression sizeLine(QStringLiteral("^Page size:\\s+([0-9.]+) x ([0-9.]+) pts"),
                                      QRegularExpression::MultilineOption);
    const auto m = sizeLine.match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

} // namespace pdftext
