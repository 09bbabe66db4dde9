#pragma once

#include "dbf/table.h"

#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sql {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The database of the Data directory: the set of open tables (each opened exclusively once, shared by
// every window) and local SQL over them. Every table file of the directory is reachable in SQL by its base
// name in any case ("lap", "LAPB"); a file elsewhere through fileTable().
class Database {
public:
    explicit Database(const QString& directory);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& directory() const { return m_directory; }
    QString filePath(const QString& fileName) const; // resolved without regard to case

    // --- the open tables
    // The table of the directory with this base name ("Lap", "lap.dbf"), opened on first use and kept
    // open. Throws dbf::Error when it is missing or cannot be opened.
    dbf::Table& table(const QString& name);
    bool isOpen(const QString& name) const;
    // Closes a table (and forgets its SQL view) so that its file can be replaced or deleted.
    void close(const QString& name);
    // Creates the table file (replacing an existing one) and keeps it open.
    dbf::Table& create(const QString& name, const std::vector<dbf::FieldDef>& fields);
    void closeAll();

    // A table file outside the directory (or any path), opened for SQL under a generated name, which is
    // returned ready to be put into a statement. The file stays open until detachFile() or closeAll().
    // A file of the directory is its table under its base name, which detachFile() leaves open.
    QString fileTable(const QString& path);
    void detachFile(const QString& path);

    sqlite3* handle() const { return m_db; }

    // Internal: the module asks for the table behind a virtual table name.
    dbf::Table& tableForSql(const QString& key);

private:
    friend class Query;
    struct Entry;
    QString keyOf(const QString& name) const;
    QString keyOfPath(const QString& absolute) const;
    void ensureSqlTable(const QString& name);
    void dropSqlTable(const QString& key);

    QString m_directory;
    sqlite3* m_db = nullptr;
    std::map<QString, std::unique_ptr<dbf::Table>> m_tables; // key: lower-case base name or file alias
    std::map<QString, QString> m_aliases;                    // file alias -> absolute path
    std::map<QString, QString> m_sqlTables;                  // SQL name (ASCII lower case) -> table key
    int m_nextAlias = 1;
};

// One statement: prepared on construction, parameters bound by position (1-based) or by name (":name"),
// rows walked with next(), columns read by name without regard to case.
class Query {
public:
    Query(Database& db, const QString& statement);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& bind(int position, const QVariant& value);
    Query& bind(const QString& name, const QVariant& value);

    bool next(); // false after the last row
    int exec();  // runs to the end; the number of rows changed

    int columnCount() const;
    QString columnName(int column) const;
    int columnIndex(const QString& name) const; // -1 when absent
    QVariant value(int column) const;
    QVariant value(const QString& name) const; // throws sql::Error for an unknown column
    bool isNull(const QString& name) const { return value(name).isNull(); }

private:
    void step();
    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_text;
    bool m_done = false;
};

// Appends every row of the query into the table; columns match the table's fields by position.
// Returns the number of rows appended.
int appendQueryInto(Query& query, dbf::Table& target);

} // namespace sql
