/*
 * Database opens the dbf files of one directory on demand and keeps each file open once, keyed
 * either by its lower-case base name or by a generated "file_N" alias that points to an absolute
 * path. It also owns an in-memory SQLite connection, where the dbf module shows those tables as
 * temp virtual tables. m_tables owns the open tables, m_aliases maps aliases to paths, and
 * m_sqlTables maps lower-cased SQL names to table keys. Query prepares a statement, and on each
 * "no such table" error it calls ensureSqlTable and tries again. appendQueryInto copies a query's
 * rows into a dbf table in chunks.
 */
#include "database.h"

#include "dbf/error.h"
#include "dbf/files.h"
#include "dbfmodule.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace sql {

namespace {

// Embedded quotes are doubled and the whole name is wrapped, e.g. a"b becomes "a""b".
QString quoteIdentifier(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void execSimple(sqlite3* db, const QString& statement) {
    char* err = nullptr;
    // SQLite's message is freed with sqlite3_free and thrown as Error; a null message becomes
    // "unknown error".
    if (sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString message = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        throw Error(message);
    }
}

// Only A–Z are lowered: "ÁLAP" becomes "Álap", so non-ASCII letters keep their case, as SQL names
// do in SQLite.
QString asciiLower(const QString& name) {
    QString out = name;
    for (QChar& c : out) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return out;
}

// A slash, a backslash or a .dbf ending of any case marks a path: "x.DBF" counts, "alap" does not.
bool looksLikePath(const QString& name) {
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
           name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive);
}

} // namespace

Database::Database(const QString& directory) : m_directory(QDir(directory).absolutePath()) {
    // The SQL side is memory only; its data comes from the dbf files through the module.
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        // The handle is closed even on failure, because the open call can leave one allocated.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw Error(message);
    }
    // The module is given this object, so its virtual tables can reach the tables here.
    registerDbfModule(m_db, this);
}

Database::~Database() {
    // Virtual tables refer to the tables: drop the SQL side first.
    sqlite3_close_v2(m_db);
    m_tables.clear();
}

QString Database::filePath(const QString& fileName) const {
    return dbf::resolveCase(QDir(m_directory).filePath(fileName));
}

QString Database::keyOf(const QString& name) const {
    // E.g. " Alap.DBF " gives the key "alap".
    QString key = name.trimmed();
    if (key.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
        key.chop(4);
    return key.toLower();
}

dbf::Table& Database::table(const QString& name) {
    const QString key = keyOf(name);
    auto it = m_tables.find(key);
    if (it != m_tables.end())
        return *it->second;
    const auto alias = m_aliases.find(key);
    // An alias uses its stored absolute path; any other key is looked up as key.dbf in the
    // directory.
    const QString path = alias != m_aliases.end() ? alias->second : filePath(key + QLatin1String(".dbf"));
    if (!QFileInfo::exists(path))
        throw dbf::Error(QStringLiteral("A(z) %1 tábla nincs a(z) %2 könyvtárban").arg(name, m_directory));
    auto table = dbf::Table::open(path);
    // A large table's tags are made ready while the program goes on; their first use waits if it must.
    table->prepareInBackground();
    // The reference is taken before the owner is moved into m_tables.
    dbf::Table& ref = *table;
    m_tables.emplace(key, std::move(table));
    return ref;
}

bool Database::isOpen(const QString& name) const {
    return m_tables.count(keyOf(name)) > 0;
}

void Database::dropSqlTable(const QString& key) {
    // Several SQL names can lead to one key, e.g. a bare name and a quoted path. They are
    // collected first, because erasing while walking m_sqlTables would break the loop.
    std::vector<QString> names;
    for (const auto& [sqlName, target] : m_sqlTables) {
        if (target == key)
            names.push_back(sqlName);
    }
    for (const QString& n : names) {
        execSimple(m_db, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quoteIdentifier(n)));
        m_sqlTables.erase(n);
    }
}

void Database::close(const QString& name) {
    const QString key = keyOf(name);
    dropSqlTable(key);
    m_tables.erase(key);
}

dbf::Table& Database::create(const QString& name, const std::vector<dbf::FieldDef>& fields) {
    // Any open table of this name is closed first; emplace below would not replace an existing
    // key.
    close(name);
    QString file = name.trimmed();
    if (!file.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
        file += QLatin1String(".dbf");
    auto table = dbf::Table::create(filePath(file), fields);
    dbf::Table& ref = *table;
    // The key drops any .dbf ending, so "uj" and "uj.dbf" share the key "uj".
    m_tables.emplace(keyOf(name), std::move(table));
    return ref;
}

// Every virtual table is dropped before the tables they read are released. m_nextAlias is not
// reset, so later aliases continue the numbering.
void Database::closeAll() {
    std::vector<QString> names;
    for (const auto& [n, unused] : m_sqlTables) {
        Q_UNUSED(unused);
        names.push_back(n);
    }
    for (const QString& n : names)
        execSimple(m_db, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quoteIdentifier(n)));
    m_sqlTables.clear();
    m_tables.clear();
    m_aliases.clear();
}

// A file is one open table however its path is spelled: a table of the directory goes by its base name,
// so a statement that names it by a quoted path shares the table opened by name; another file goes by the
// alias it was first given. Empty when the file needs a new alias.
QString Database::keyOfPath(const QString& absolute) const {
    const QFileInfo info(absolute);
    const QString canonical = info.canonicalFilePath();
    // A file that does not exist has no canonical path, so it gets the empty key.
    if (canonical.isEmpty())
        return {};
    // E.g. a path to ALAP.DBF inside the directory gets the key "alap", the same table a statement
    // naming alap opens.
    if (info.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0 &&
        QFileInfo(info.absolutePath()).canonicalFilePath() == QFileInfo(m_directory).canonicalFilePath())
        return keyOf(info.fileName());
    for (const auto& [alias, target] : m_aliases) {
        if (QFileInfo(target).canonicalFilePath() == canonical)
            return alias;
    }
    return {};
}

// Returns the key under which a file's table and its virtual table are open, making a new alias
// only when keyOfPath finds none.
QString Database::fileTable(const QString& path) {
    const QString absolute = QFileInfo(dbf::resolveCase(path)).absoluteFilePath();
    QString key = keyOfPath(absolute);
    const bool fresh = key.isEmpty();
    if (fresh) {
        key = QStringLiteral("file_%1").arg(m_nextAlias++);
        m_aliases[key] = absolute;
    }
    try {
        table(key);
        ensureSqlTable(key);
    } catch (...) {
        // Only an alias made by this call is removed on failure; an existing alias stays.
        if (fresh)
            m_aliases.erase(key);
        throw;
    }
    return key;
}

void Database::detachFile(const QString& path) {
    // A table of the directory stays open: it belongs to the database, not to the caller.
    const QString key = keyOfPath(QFileInfo(dbf::resolveCase(path)).absoluteFilePath());
    // Files of the directory and unknown paths have no alias entry, so this returns without
    // closing anything.
    if (!m_aliases.count(key))
        return;
    close(key);
    m_aliases.erase(key);
}

dbf::Table& Database::tableForSql(const QString& key) {
    return table(key);
}

// Makes `name` (as written in a statement) a virtual table over its table file.
void Database::ensureSqlTable(const QString& name) {
    // SQL names ignore ASCII case, as SQLite does: "Alap" and "alap" are one virtual table.
    const QString sqlKey = asciiLower(name);
    // A name that is already registered is left as it is, whatever its case.
    if (m_sqlTables.count(sqlKey))
        return;
    QString key;
    if (looksLikePath(name)) {
        // A quoted path in a statement: the table of that file, opened under a generated key if need be. A
        // relative path starts in the Data directory, as a table name does.
        const QString absolute =
            QFileInfo(dbf::resolveCase(QDir(m_directory).absoluteFilePath(name))).absoluteFilePath();
        key = keyOfPath(absolute);
        if (key.isEmpty()) {
            key = QStringLiteral("file_%1").arg(m_nextAlias++);
            m_aliases[key] = absolute;
        }
    } else {
        key = keyOf(name);
        // A plain name needs an alias or a file in the directory; otherwise the error matches
        // SQLite's own "no such table" form.
        if (!m_aliases.count(key) && !QFileInfo::exists(filePath(key + QLatin1String(".dbf"))))
            throw Error(QStringLiteral("no such table: %1").arg(name));
    }
    table(key); // opens it now so that a missing or locked file is reported by name
    // The virtual table carries the statement's own spelling, so the retried prepare finds it; the
    // module receives the key.
    execSimple(m_db, QStringLiteral("CREATE VIRTUAL TABLE temp.%1 USING dbf(%2)").arg(quoteIdentifier(name), key));
    m_sqlTables[sqlKey] = key;
}

// ---------------------------------------------------------------- Query

Query::Query(Database& db, const QString& statement) : m_db(db), m_text(statement) {
    const QByteArray utf8 = statement.toUtf8();
    // Tables are made known to SQL as statements name them.
    for (int attempt = 0; attempt < 32; ++attempt) {
        const int rc = sqlite3_prepare_v2(db.m_db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
        if (rc == SQLITE_OK)
            return;
        const QString message = QString::fromUtf8(sqlite3_errmsg(db.m_db));
        const QString marker = QStringLiteral("no such table: ");
        // Any other prepare error is thrown with the statement on one line.
        if (!message.startsWith(marker))
            throw Error(message + QStringLiteral(" in: ") + statement.simplified());
        QString name = message.mid(marker.size());
        if (name.startsWith(QLatin1String("main.")) || name.startsWith(QLatin1String("temp.")))
            name = name.mid(5);
        // dbf and standard errors are turned into Error, so callers catch a single type.
        try {
            db.ensureSqlTable(name);
        } catch (const Error&) {
            throw;
        } catch (const dbf::Error& e) {
            throw Error(e.message());
        } catch (const std::exception& e) {
            throw Error(QString::fromLocal8Bit(e.what()));
        }
    }
    throw Error(QStringLiteral("Too many tables in: ") + statement.simplified());
}

Query::~Query() {
    sqlite3_finalize(m_stmt);
}

Query& Query::bind(int position, const QVariant& value) {
    int rc = SQLITE_OK;
    // Null and invalid values both bind SQL NULL.
    if (value.isNull() || !value.isValid()) {
        rc = sqlite3_bind_null(m_stmt, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            // Booleans bind as the integers 0 and 1.
            rc = sqlite3_bind_int64(m_stmt, position, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, position, value.toDouble());
            break;
        case QMetaType::QDate: {
            // Dates are stored as text in the yyyy.MM.dd form.
            const QByteArray text = value.toDate().toString(QStringLiteral("yyyy.MM.dd")).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because the array ends with this
            // scope.
            rc = sqlite3_bind_text(m_stmt, position, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // Every other type binds as its toString text.
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, position, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        throw Error(QString::fromUtf8(sqlite3_errmsg(m_db.m_db)));
    return *this;
}

Query& Query::bind(const QString& name, const QVariant& value) {
    // The name must include its prefix character as it appears in the statement; SQLite returns 0
    // for an unknown name.
    const int position = sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData());
    if (position == 0)
        throw Error(QStringLiteral("No parameter %1 in: %2").arg(name, m_text.simplified()));
    return bind(position, value);
}

void Query::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return;
    // Done and error both set m_done, so after a failure next() returns false and does not step
    // again.
    m_done = true;
    if (rc != SQLITE_DONE)
        throw Error(QString::fromUtf8(sqlite3_errmsg(m_db.m_db)));
}

bool Query::next() {
    if (m_done)
        return false;
    step();
    return !m_done;
}

int Query::exec() {
    while (next()) {
    }
    // sqlite3_changes counts the rows of the most recent INSERT, UPDATE or DELETE on the
    // connection, so after a SELECT it reports an earlier statement.
    return sqlite3_changes(m_db.m_db);
}

int Query::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

QString Query::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

int Query::columnIndex(const QString& name) const {
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        // The first column whose name matches regardless of case wins; -1 means no column matched.
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Query::value(int column) const {
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        // The explicit byte length keeps any embedded zero bytes in the text.
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)),
                                          sqlite3_column_bytes(m_stmt, column)));
    default:
        // NULL and BLOB columns both give an invalid QVariant.
        return {};
    }
}

QVariant Query::value(const QString& name) const {
    const int i = columnIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("No column %1 in: %2").arg(name, m_text.simplified()));
    return value(i);
}

// Rows are buffered and inserted 10000 at a time. E.g. 25000 rows insert as 10000, 10000 and then
// 5000, and the call returns 25000. With no rows, the final insertRecords call gets an empty chunk
// and the call returns 0.
int appendQueryInto(Query& query, dbf::Table& target) {
    int total = 0;
    std::vector<std::vector<QVariant>> chunk;
    const int columns = query.columnCount();
    while (query.next()) {
        std::vector<QVariant> row;
        row.reserve(size_t(columns));
        for (int i = 0; i < columns; ++i)
            row.push_back(query.value(i));
        chunk.push_back(std::move(row));
        if (chunk.size() == 10000) {
            target.insertRecords(chunk);
            total += int(chunk.size());
            chunk.clear();
        }
    }
    target.insertRecords(chunk);
    total += int(chunk.size());
    return total;
}

} // namespace sql
