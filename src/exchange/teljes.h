#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct Context;

namespace beolv {

class Host;

// "Teljes adatállomány beolvasása RUK-től": the fund's archive "Telj" + provider code + ".arj" rebuilds
// LAP, ELREND and LAPB. The archive is listed first and taken only when it holds exactly the three
// files Aa, Ab and Ac + provider code; it is unpacked into a fresh directory, the three files are read
// and checked whole into new tables beside the old ones, and the new tables replace the old ones as one
// unit. Nothing changes until then.
void Teljesadatllomnybeolvassa(Context& ctx, Host& host);

// The first period whose sheets keep their own period as the sent mark: the newest period "YYYY.MM"
// moved back three months ("2024.05" -> "2024.02"); empty for a text that is no period.
QString cutoff(const QString& newest);

// True when the archive's entry names are exactly Aa, Ab and Ac + `intkod` + ".dbf", in any case, each
// once and without a directory.
bool expectedEntries(const QStringList& names, const QString& intkod);

struct Rebuilt {
    bool noSheet = false; // the sheet file holds no sheet: nothing was written
    QString newest;       // "YYYY.MM"
    int sheets = 0;
    int visits = 0;
};

// Reads the fund's three files and writes new LAP, ELREND and LAPB tables (catalogue layouts, no tags)
// into `outDir`, with the diagnoses on the sheets and the full-episode marks of the newest year.
// `progress(done, total)` follows the rows. Throws fundfile::BadFile for a file that cannot be used and
// dbf::Error when the new tables cannot be written.
Rebuilt rebuild(const QString& aa, const QString& ab, const QString& ac, const QString& outDir,
                const std::function<void(int, int)>& progress = {});

} // namespace beolv
