#pragma once

#include <QString>
#include <cstdint>

namespace dbf {
class Table;
}
namespace sql {
class Database;
}

// The doctors' and the nurses' maintenance: one build, two tables. Everything that differs between the
// two windows is in the Staff description.
namespace masterdata::staff {

enum class Kind { Orvos, Apol };

struct Staff {
    Kind kind;
    QString windowName; // object name of the window
    QString caption;
    QString hint;
    QString table;
    QString keyField, nameField, keyTag;
    QString keyEdit, nameEdit; // object names of the edits
    int keyLength;
    QString keyHint, nameHint;
    QString panelLabel;
    QString ujHint, modosHint, torolHint, doneHint;
    QString status; // written to the status bar when the window opens
    QString saveQuestion, duplicate, fillIn;
    QString inUse, deleteQuestion;
    bool checksTaj;       // the key is a TAJ number
    bool refusesEmptyKey; // a row with an empty key can only be deleted
};

const Staff& staff(Kind kind);

// Both edits must hold something; a key of spaces counts as filled.
bool filled(const QString& key, const QString& name);

// True when a live row other than `except` has this key.
bool keyExists(const dbf::Table& table, const Staff& s, const QString& key, uint32_t except = 0);

// True when a sheet refers to the key: a doctor as LAP.ORVOSKOD or ELREND.JORVKOD, a nurse as
// LAP.APTAJ1, LAP.APTAJ2 or LAPB.APTAJ.
bool referenced(sql::Database& db, const Staff& s, const QString& key);

enum class SaveResult { Saved, Duplicate, Failed };

// Adds a row (recno 0) or changes the name of row `recno`; a failed write is cancelled.
SaveResult save(dbf::Table& table, const Staff& s, const QString& key, const QString& name, uint32_t recno);

} // namespace masterdata::staff
