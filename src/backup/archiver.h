#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The external arj program, started with an argument list (never through a shell). Each call waits for
// arj to end while the event loop keeps repainting the windows (user input is held back meanwhile).
namespace archiver {

struct Entry {
    QString name; // as stored, path included when it has one
    qint64 size = 0;
    bool operator==(const Entry&) const = default;
};

// The program started; "arj" unless VELMORA_ARJ names another (tests use it for a missing program).
QString program();

// Writes a new archive `archive` (its name ending ".arj") holding `files` stored without their paths.
// True when arj ran and ended with exit status 0.
bool create(const QString& archive, const QStringList& files, const QString& workDir);

// The entries of the archive; nothing when arj cannot be started or fails, or its listing cannot be
// read whole (see parseListing).
std::optional<std::vector<Entry>> list(const QString& archive, const QString& workDir);

// Unpacks every entry into `directory` (which must exist), overwriting. True on exit status 0.
bool extract(const QString& archive, const QString& directory, const QString& workDir);

// The entries of arj's verbose listing ("arj v"), every numbered entry with its size. Nothing when the
// listing holds anything else between its rules (an entry's comment, a line of another kind), numbers
// its entries out of order, or disagrees with arj's own total line (count and sum of sizes): an archive
// that cannot be listed whole is not unpacked.
std::optional<std::vector<Entry>> parseListing(const QString& text);

// True for a name without directories, drive letters or "..": what a table file in the archive must be.
bool plainName(const QString& name);

// Seconds arj itself ran in this process so far (the benchmark reports it beside its own times).
double secondsSpent();

} // namespace archiver
