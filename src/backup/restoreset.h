#pragma once

#include <QString>
#include <functional>
#include <vector>

// Replacing all tables of the Data directory together. The new files are copied into a staging
// directory beside the tables; a journal naming them is written; then each table and its index file are
// moved aside and the new file renamed into its place. The old files stay until the last rename has
// succeeded. A failure rolls every table back; a crash leaves the journal, and recover() on the next
// start finishes the set (the new files were complete before the first rename) or, when a rollback had
// begun, finishes the rollback. Either way every table is whole and all come from one side.
namespace restoreset {

struct Item {
    QString source;   // the new table file, anywhere
    QString fileName; // its name in the Data directory (the existing file's spelling when there is one)
};

// The staging directory inside the Data directory.
inline constexpr const char* kStagingDir = "VISSZA.TMP";

// Replaces the tables. The tables must be closed. `progress(done, total)` follows the copies. Throws
// dbf::Error; the Data directory is then as it was.
void replace(const QString& dataDir, const std::vector<Item>& items,
             const std::function<void(int, int)>& progress = {});

// Finishes or undoes a replacement a crash interrupted and removes what it left; true when there was
// something to do. Call before any table of `dataDir` is opened. Throws dbf::Error.
bool recover(const QString& dataDir);

} // namespace restoreset
