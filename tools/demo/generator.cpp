/*
 * Entry points of the demo generator: option checks, period bounds, the TAJ check digit and the
 * order in which a home directory is written. Each public function that takes options validates
 * them first, so bad options throw std::invalid_argument before any file is touched. writeHome
 * writes the fund files before the sheets.
 */
#include "generator.h"

#include "common/clock.h"
#include "sheetwriter.h"

#include <QDir>
#include <stdexcept>

namespace demo {

namespace {

// These are range checks only. Whether until comes before the first layout period is tested in
// lastPeriod.
void validate(const Options& o) {
    if (o.years < 0 || o.years > 100)
        throw std::invalid_argument("years must be between 0 and 100");
    if (o.sheetsPerMonth < 1 || o.sheetsPerMonth > 5000)
        throw std::invalid_argument("sheets per month must be between 1 and 5000");
    if (o.openMonths < 0)
        throw std::invalid_argument("open months cannot be negative");
    if (!o.until.isEmpty() && !validPeriod(o.until))
        throw std::invalid_argument("until must be a period YYYY.MM, not " + o.until.toStdString());
}

} // namespace

QString providerCode() {
    return kProvider;
}

QString lastPeriod(const Options& options) {
    validate(options);
    if (!options.until.isEmpty()) {
        // The periods are compared as text, which orders correctly for the fixed-width "YYYY.MM"
        // form that validPeriod accepts. This check is skipped when years is 0, because only fund
        // files are written then.
        if (options.years > 0 && options.until < kFirstLayoutPeriod)
            throw std::invalid_argument("sheets can be generated from 2005.02 on only");
        return options.until;
    }
    const QDate previous = appclock::today().addMonths(-1);
    return periodText(monthIndex(previous.year(), previous.month()));
}

QString firstPeriod(const Options& options) {
    const int last = monthIndex(lastPeriod(options));
    // years 0 counts as 1. Example: last 2024.12 with years 2 gives last-23, which is 2023.01. The
    // result is never earlier than kFirstLayoutPeriod.
    const int first = std::max(last - 12 * std::max(1, options.years) + 1, monthIndex(kFirstLayoutPeriod));
    return periodText(first);
}

QString tajWithCheckDigit(uint32_t firstEightDigits) {
    // The input is reduced modulo 100000000 and zero-padded to eight digits.
    const QString body = QStringLiteral("%1").arg(firstEightDigits % 100000000u, 8, 10, QLatin1Char('0'));
    int sum = 0;
    // The weights alternate 3, 7 from the first digit. Example: 12345678 sums to 188, so the check
    // digit is 8 and the result is "123456788".
    for (int i = 0; i < 8; ++i)
        sum += (body[i].unicode() - u'0') * (i % 2 == 0 ? 3 : 7);
    return body + QString::number(sum % 10);
}

Summary writeSheets(const QString& dataDir, const Options& options) {
    validate(options);
    if (options.years == 0)
        return {};
    SheetWriter writer(dataDir, options);
    return writer.run();
}

Summary writeHome(const QString& home, const Options& options) {
    firstPeriod(options); // refuses bad options before anything is written
    const QString data = QDir(home).filePath(QStringLiteral("DATA"));
    // mkpath also creates missing parent directories, and it succeeds when DATA already exists.
    if (!QDir().mkpath(data))
        throw std::runtime_error("cannot create " + data.toStdString());
    writeFundFiles(data, options);
    return writeSheets(data, options);
}

} // namespace demo
