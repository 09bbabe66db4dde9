#pragma once

#include "dbf/record.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace dbf {
class Table;
}
namespace sql {
class Database;
}

// Reading the county fund's files: each file is opened with the engine and its fields checked before
// anything of ours changes, and its values are brought to the form our tables keep.
namespace fundfile {

// A file of the fund that cannot be used; `reason` is Hungarian and names the file.
class BadFile : public std::runtime_error {
public:
    explicit BadFile(const QString& reason) : std::runtime_error(reason.toStdString()), m_reason(reason) {}
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

// How a field is read: Text takes C and N fields, Number N and F fields, Date D fields.
enum class Kind { Text, Number, Date };

struct Need {
    const char* name;
    Kind kind;
    // The width of our character field the value is taken into as it stands (0: none): the fund's field
    // must then be a character field no wider.
    int ours = 0;
};

// Which values are read strictly (dbf::checkValues): those of the fields needed, or every field of a
// file that is taken over whole.
enum class Values { Needed, Every };

// Opens the file (read through the engine, as another dBase program would), checks that every field
// needed is there with a usable type and reads the values strictly. `name` is the fund's own file name,
// the one every message gives: the file read may be a copy under another name or in a temporary place.
// Throws BadFile.
std::unique_ptr<dbf::Table> open(const QString& path, const QString& name, const std::vector<Need>& needs,
                                 Values values = Values::Needed);

// Field index of a field known to be there.
int field(const dbf::Table& table, const char* name);

// The text of a field: character fields trimmed, numbers without decimals as integers, dates "YYYYMMDD".
QString text(const dbf::RecordView& row, int field);
// A numeric field's value (a character field's digits); 0 when blank.
double number(const dbf::RecordView& row, int field);

// "202403" (C or N) -> "2024.03"; empty when the value is no valid period.
QString period(const dbf::RecordView& row, int field);
// The sheet serial number as five digits with leading zeros; empty when it is no number of 0..99999.
QString sorsz(const dbf::RecordView& row, int field);
// A code kept as text: a number read back from a numeric field gets its leading zeros back up to the
// field's width ("01234" from N(5,0)); a character field is taken as it is.
QString code(const dbf::RecordView& row, int field);
// A TAJ number: digits only, filled to nine with leading zeros; other identifiers as they are.
QString taj(const dbf::RecordView& row, int field);

// The provider code of the current PART row, trimmed; empty after an error message when it is not a
// plain alphanumeric code (it becomes part of the file names read).
QString intkod(sql::Database& db);

// True when `a` and `b` are the same existing directory.
bool sameDirectory(const QString& a, const QString& b);

// Where an import reads from: the provider code (part of the file names) and the chosen directory.
struct Source {
    QString intkod;
    QString directory;
};
// The opening of an import: `question` asked (a "no" shows `skipped`), the provider code of PART, and a
// directory chosen that is not `temp` (the copies go there; else the error ends with `closing`). Nothing
// when the import does not go on.
std::optional<Source> chooseSource(sql::Database& db, const QString& temp, const QString& question,
                                   const QString& skipped, const QString& closing);

// "Hiba a(z) X állományban: <reason>" followed by the import's closing line.
QString badFileMessage(const QString& reason, const QString& closing);

// Files copied into TEMP for one import, removed when the import ends however it ends.
class Copies {
public:
    Copies() = default;
    ~Copies();
    Copies(const Copies&) = delete;
    Copies& operator=(const Copies&) = delete;
    void add(const QString& path) { m_paths << path; }

private:
    QStringList m_paths;
};

} // namespace fundfile
