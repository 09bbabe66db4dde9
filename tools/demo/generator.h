#pragma once

#include <QString>
#include <cstdint>

// Demonstration and test data: a home directory for an invented provider with the county fund's seven files
// and, on request, years of master data and accounting sheets. Every name and number is invented; the same
// options always give the same files.
namespace demo {

struct Options {
    uint64_t seed = 1;
    int years = 0;            // years of sheets ending with `until`; 0 writes the fund's files only
    int sheetsPerMonth = 250; // new sheets, continued orders and partial invoices of a month together
    QString until;            // the last period "YYYY.MM"; empty: the month before today
    int openMonths = 1;       // the latest periods not yet dispatched
};

struct Summary {
    QString firstPeriod; // empty when no sheets were written
    QString lastPeriod;
    int periods = 0;
    int sheets = 0; // LAP rows (one ELREND row each)
    int visits = 0; // LAPB rows
    int patients = 0;
    int doctors = 0;
    int staff = 0; // SZOLGSZ rows, the same people as APOL
    int closedPeriods = 0;
};

// The invented provider's code (INTKOD of PART and of every sheet row).
QString providerCode();

// The last period of the options (`until`, or the month before today) and the first period of its sheets
// (never before 2005.02, the first period of the current sheet layout). Throw std::invalid_argument for
// options that cannot be generated.
QString lastPeriod(const Options& options);
QString firstPeriod(const Options& options);

// The TAJ number with the given eight leading digits and its check digit.
QString tajWithCheckDigit(uint32_t firstEightDigits);

// The county fund's seven files (Part, Szerz, Szolgsz, Telepul, Terulet, Thely, Bnotorzs) in `dataDir`,
// replacing existing ones, without tags: the program adds those.
void writeFundFiles(const QString& dataDir, const Options& options);

// Patients, doctors, nurses, sheets with their order and visit rows, and close records of the dispatched
// periods, each table created with its catalogue tags (existing files are replaced). Uses the staff and
// contracts of writeFundFiles with the same options. Writes nothing when `years` is 0.
Summary writeSheets(const QString& dataDir, const Options& options);

// `home`/DATA with the fund's files and, when `years` > 0, the sheets.
Summary writeHome(const QString& home, const Options& options);

} // namespace demo
