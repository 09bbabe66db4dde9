#pragma once

#include <QString>

namespace sql {
class Database;
}

// The provider as the sheet windows' captions begin: `megye` + " " + `intkod` + " " + trimmed `inte`
// of PART. Empty when PART has no row; throws on an engine failure.
QString partFejlec(sql::Database& db);
