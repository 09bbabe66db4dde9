#pragma once

#include <QString>

struct Context;

// Backup of the tables into MENT (and, on request, into the archive "Zaras.arj" copied to a chosen
// directory) and their restore, from MENT or from the archive of a chosen directory. Messages go through
// the message seam, the directory choice through the chooser seam; what the main window shows goes
// through the host.
namespace backup {

struct RestoreSource {
    QString vhonnan;      // the source directory with a closing separator; empty: nothing chosen
    bool vv = false;      // the MENT directory
    QString generation{}; // a generation's folder (also in vhonnan); empty: MENT or a chosen directory
};

class Host {
public:
    virtual ~Host() = default;
    virtual void status(const QString& text) = 0;   // status panel 0
    virtual void progress(int done, int total) = 0; // the progress bar; total 0 hides it
    virtual RestoreSource restoreSource() = 0;      // the restore-source dialog
};

// The fixed name of the archive, in MENT and in the chosen directory.
inline constexpr const char* kArchive = "Zaras.arj";

// Copies the 15 tables of `dataDir` into `mentdir` through a staging directory that takes MENT's place
// only when every copy succeeded (an archive made from the copies before goes with the old MENT).
// Throws dbf::Error; MENT is then as it was.
void copyToMent(const QString& dataDir, const QString& mentdir, Host* host = nullptr);

// Makes "Zaras.arj" in `mentdir` from its 15 copies: a new archive under another name, listed and
// checked (every table with its size), then renamed into place. False when arj failed or the archive
// is not right; the copies stay a valid backup.
bool makeArchive(const QString& mentdir, const QString& workDir);

// The menu commands.
void Ments(Context& ctx, Host& host);
void Visszatlts(Context& ctx, Host& host);

// At the end of the run: when the last copy to a chosen folder is too old and the question was not yet
// asked today, asks "Az utolsó külső mentés … napja készült. Most menti?"; Igen runs the backup.
void exitQuestion(Context& ctx, Host& host);

} // namespace backup
