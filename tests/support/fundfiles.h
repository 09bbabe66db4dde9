#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// The county fund's seven files with a few rows each, enough for the start-up checks. `skip` names
// tables ("PART", "BNOTORZS", ...) to leave out; `withFinkod` false writes a contract table without
// the financing code.
void writeFundFiles(const QString& dataDir, const QStringList& skip = {}, bool withFinkod = true);

} // namespace testsupport
