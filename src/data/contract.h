#pragma once

#include <QString>
#include <QStringList>

struct Context;
namespace sql {
class Database;
}

// The county fund's tables: presence check at start-up, their tags when index files are missing, the
// financing code of the latest contract period and the provider line.
namespace contract {

// The message listing the missing fund files and naming the Data directory they belong in (its full
// path: a newcomer finds no "DATA" of an installed program beside it); empty when all seven are present.
QString missingFilesMessage(const QStringList& missingTables, const QString& dataDirectory);

// Tags missing index files, opens the seven tables and runs finkodtolt. False when the program must
// end (the message has been shown).
bool Szerz_nyit(sql::Database& db, Context& ctx);

// Reads the latest contract period's financing code and start date into the context and builds the
// provider line. False (after its message) when the contract table has no FINKOD field.
bool finkodtolt(sql::Database& db, Context& ctx);

// "Vozerur ... program - verziószám: 4.11"
QString mainCaption();
inline constexpr const char* kVersion = "4.11";
inline constexpr const char* kProgramName = "Vozerur uvazivarar uzerirozuvirovavido program";

} // namespace contract
