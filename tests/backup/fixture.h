#pragma once

#include "backup/backup.h"
#include "common/desktop.h"
#include "common/messages.h"
#include "data/context.h"
#include "sql/database.h"
#include "support/tempdir.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace backuptest {

// The .dbf files of a directory by lower-case name, without the header's date of last update.
std::map<QString, QByteArray> tableBytes(const QString& dir);
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// Records what the backup writes into the main window and answers the restore-source dialog.
class RecordingHost final : public backup::Host {
public:
    void status(const QString& text) override { statuses.push_back(text); }
    void progress(int done, int total) override;
    backup::RestoreSource restoreSource() override;

    std::vector<QString> statuses;
    std::vector<backup::RestoreSource> sources; // answers, in order
    int progressSteps = 0;                      // calls with total > 0
    bool progressDone = true;                   // the last call hid the bar
};

// A home with a year of generated sheets, its tables opened and tagged as at start-up, a password in
// SYS, the working directories made, and the messages and chooser scripted.
class Home {
public:
    Home();
    ~Home();

    QString data() const;
    QString ment() const;
    QString path(const QString& name) const { return m_dir.file(name); }

    Context ctx;
    std::unique_ptr<sql::Database> db;
    ui::ScriptedMessenger messages;
    ui::ScriptedDirectoryChooser chooser;
    RecordingHost host;

    // Rows written after the backup, so a restore has something to undo.
    void changeData();
    QString storedPassword() const;

private:
    testsupport::TempDir m_dir;
    ui::Messenger* m_previousMessenger = nullptr;
    ui::DirectoryChooser* m_previousChooser = nullptr;
};

} // namespace backuptest
