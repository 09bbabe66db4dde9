/*
 * Helpers for the import tests. They take byte snapshots of the Data directory and compare them,
 * record host status and progress, write dBase tables from rows, give the fund's field layouts,
 * and set up a home with a source directory. A test typically snapshots with dataBytes, runs an
 * import, and expects changedFiles to come back empty.
 */
#include "fixture.h"

#include "dbf/table.h"
#include "demo/generator.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace importtest {

using dbf::fields::C;
using dbf::fields::D;
using dbf::fields::N;

// Subdirectories are skipped. Names are lowercased, so two snapshots match even if a file's case
// differs.
std::map<QString, QByteArray> dataBytes(const QString& dataDir) {
    std::map<QString, QByteArray> out;
    const QDir dir(dataDir);
    for (const QString& name : dir.entryList(QDir::Files))
        out[name.toLower()] = backuptest::readFile(dir.filePath(name));
    return out;
}

// Changed or removed names come first, in before's sorted order, then added ones. For example,
// before {a, b} and after {b changed, c} give a, b, c.
QStringList changedFiles(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after) {
    QStringList out;
    for (const auto& [name, bytes] : before) {
        const auto it = after.find(name);
        if (it == after.end() || it->second != bytes)
            out << name;
    }
    for (const auto& [name, bytes] : after) {
        if (!before.count(name))
            out << name;
    }
    return out;
}

// A positive total counts a step and checks that done never exceeds it. A total of 0 marks the bar
// hidden, and any other value marks it shown.
void RecordingHost::progress(int done, int total) {
    if (total > 0) {
        ++progressSteps;
        EXPECT_LE(done, total);
    }
    progressHidden = total == 0;
}

// Fields not named in a row keep whatever value a fresh append gives them.
void writeTable(const QString& path, const std::vector<dbf::FieldDef>& fields, const std::vector<Row>& rows) {
    auto t = dbf::Table::create(path, fields);
    for (const Row& row : rows) {
        t->append();
        for (const auto& [name, value] : row)
            t->setValue(QString::fromLatin1(name), value);
        t->post();
    }
}

std::vector<dbf::FieldDef> aaFields() {
    return {C("ZUFKOD", 4),   C("FINKOD", 9),    N("SORSZAM", 5), C("RESZ", 1),    C("IDOSZAK", 6), N("TAJ", 9),
            C("KOZIGKOD", 7), C("TEVKODOK", 34), N("TERPOT", 1),  D("ELBOCS"),     N("APNAP", 3),   N("ORVOSKOD", 5),
            N("ORVTIP", 1),   N("ELSZVIZ", 3),   N("ELSZAM", 3),  D("LEZDAT"),     C("AZTIP", 1),   C("TERKAT", 2),
            C("ALLAMP", 3),   N("OVIZITDB", 2),  C("ALLAPOT", 1), N("JORVKOD", 5), D("ELREND"),     D("SZAKVET"),
            C("GYAK", 15),    N("ELVIZDB", 3),   N("ENGSZAM", 4), D("ENGDAT")};
}

std::vector<dbf::FieldDef> abFields() {
    return {C("ZUFKOD", 4), C("FINKOD", 9), N("SORSZAM", 5), C("RESZ", 1),  C("IDOSZAK", 6), C("TEVKOD", 2),
            N("ELLTIP", 2), N("ONKEP", 2),  D("DATUMTOL"),   N("APTAJ", 9), N("VIZITDB", 2), C("ELSZIDO", 7)};
}

std::vector<dbf::FieldDef> acFields() {
    return {N("SORSZAM", 5), C("RESZ", 1), C("IDOSZAK", 6), N("BNOTIP", 1), C("BNOKOD", 5)};
}

// The source directory "forras" is created at once, so cases can write the fund's files into it.
Home::Home() : intkod(demo::providerCode()), source(path(QStringLiteral("forras"))) {
    QDir().mkpath(source);
}

// Queues one directory-chooser answer with the source directory. The import consumes one answer
// for each run.
void Home::choose(bool accepted) {
    chooser.answer({accepted, source});
}

// For example, prefix "Mb" gives the file "Mb", then the provider code, then ".dbf", inside
// source.
QString Home::sourceFile(const QString& prefix, const QString& ext) const {
    return QDir(source).filePath(prefix + intkod + ext);
}

} // namespace importtest
