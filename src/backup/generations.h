#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Generations: a gzip-packed copy of the 15 tables written when the program ends after a change, kept in
// folders named by their time ("2026-12-13_1735") in AUTOMENT beside MENT in the Data directory. A
// generation is written into a folder with the ending ".uj", each file flushed, its list of contents
// written last, and only then renamed to its name: a folder with a name of that shape is whole. Old
// generations are renamed out of the way before they are removed, for the same reason.
namespace generations {

// The folder of the generations in the Data directory.
QString folder(const QString& dataDir);

struct Table {
    QString fileName;   // "Lap.dbf"
    qint64 size = 0;    // of the table
    qint64 mtimeNs = 0; // the table's modification time when it was packed
    quint32 crc = 0;    // CRC-32 of the table's bytes (gzip's own)
};

struct Generation {
    QString path; // its folder
    QDateTime when;
    int sheets = 0;    // live rows of LAP
    qint64 packed = 0; // bytes on the disk
    std::vector<Table> tables;
};

// The generation in the folder `path`; nothing when it is not a whole one.
std::optional<Generation> read(const QString& path);

// The whole generations below `root`, newest first.
std::vector<Generation> list(const QString& root);

// True when a table of `dataDir` differs from the newest generation, or there is none.
bool changed(const QString& dataDir, const QString& root);

// (done, total) in bytes of the tables read so far.
using Progress = std::function<void(qint64, qint64)>;

// Writes a new generation of the tables of `dataDir` made at `when`. Throws dbf::Error; nothing that
// looks like a generation is left then.
Generation write(const QString& dataDir, const QString& root, const QDateTime& when, const Progress& progress = {});

// Of the generations (newest first), those to remove on `today`: all but the newest `keep` and, within a
// year before today, the newest of each calendar month.
std::vector<QString> expired(const std::vector<Generation>& all, const QDate& today, int keep);

// Removes the expired generations and what a run cut short left below `root`.
void prune(const QString& root, const QDate& today, int keep);

// Unpacks the tables of `g` into the directory `into`, each checked against its size and checksum.
// Throws dbf::Error naming the first table that does not unpack whole.
void unpack(const Generation& g, const QString& into);

// Marks the Data directory's generation folder busy while the ending program writes its generation, so
// that a second start waits for it instead of being refused at once.
class BusyMark {
public:
    explicit BusyMark(const QString& root);
    ~BusyMark();
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    QString m_path;
};
bool busy(const QString& root);

enum class Outcome { Off, Unchanged, Written };

// What the end of the run does: with `keep` 0 nothing; otherwise, when a table changed, a new generation,
// and then the expired ones go. Throws dbf::Error when the generation cannot be written.
Outcome atExit(const QString& dataDir, int keep, const QDateTime& when, const Progress& progress = {});

} // namespace generations
