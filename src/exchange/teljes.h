#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

struct Context;
namespace sql {
class Database;
}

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

// The doctors' codes of ORVOS by their number: the fund keeps a stamp number as a number, so its
// leading zeros are gone when it comes back. The first code in code order wins a number held twice.
using Doctors = std::map<qlonglong, QString>;
Doctors doctors(sql::Database& db);

// A doctor's code as the fund sent it back (`fundText`, the field's text): the ORVOS code of the same
// number when there is one, otherwise the number written as text; a text that is no number is kept.
QString doctorCode(const QString& fundText, const Doctors& known);

struct Rebuilt {
    bool noSheet = false; // the sheet file holds no sheet: nothing was written
    QString newest;       // "YYYY.MM"
    int sheets = 0;
    int visits = 0;
};

// Reads the fund's three files and writes new LAP, ELREND and LAPB tables (catalogue layouts, no tags)
// into `outDir`, with the diagnoses on the sheets and the full-episode marks of the newest year. Doctor
// codes are matched against `known`; the activity string TEVKODOK is copied as it stands, leading blanks
// included, since every code has its fixed place in it.
// `progress(done, total)` follows the rows. Throws fundfile::BadFile for a file that cannot be used and
// dbf::Error when the new tables cannot be written.
Rebuilt rebuild(const QString& aa, const QString& ab, const QString& ac, const QString& outDir,
                const Doctors& known = {}, const std::function<void(int, int)>& progress = {});

} // namespace beolv
