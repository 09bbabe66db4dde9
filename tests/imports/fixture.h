#pragma once

#include "backup/fixture.h"
#include "exchange/host.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <utility>
#include <vector>

namespace importtest {

// Every byte of every file of the Data directory (tables and index files), by lower-case name.
std::map<QString, QByteArray> dataBytes(const QString& dataDir);
// The names of the files added, removed or changed between two such snapshots.
QStringList changedFiles(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after);

class RecordingHost final : public beolv::Host {
public:
    void status(const QString& text) override { statuses.push_back(text); }
    void progress(int done, int total) override;
    std::vector<QString> statuses;
    int progressSteps = 0;
    bool progressHidden = true;
};

using Row = std::vector<std::pair<const char*, QVariant>>;

// Writes a dBase table with the given fields and rows (values by field name; others blank).
void writeTable(const QString& path, const std::vector<dbf::FieldDef>& fields, const std::vector<Row>& rows);

// The fund's full-dataset files as the fund lays them out: codes and TAJ numbers as numbers.
std::vector<dbf::FieldDef> aaFields();
std::vector<dbf::FieldDef> abFields();
std::vector<dbf::FieldDef> acFields();

// A home (one year of generated sheets up to 2016.03, every table open) with a source directory for
// the fund's files and the host.
class Home : public backuptest::Home {
public:
    Home();
    QString intkod;
    QString source; // the directory chosen in the chooser
    RecordingHost importHost;
    void choose(bool accepted = true);
    QString sourceFile(const QString& prefix, const QString& ext = QStringLiteral(".dbf")) const;
};

} // namespace importtest
