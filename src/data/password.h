#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace dbf {
class Table;
}
namespace sql {
class Database;
}

// The login password: its stored form in SYS.P_W and the login decision. No widgets; the dialog shows
// the messages. The layout of the stored form is described in docs/password.md.
namespace password {

// PBKDF2 (RFC 8018) with HMAC-SHA256: `length` bytes derived from the password and the salt.
QByteArray pbkdf2Sha256(QByteArrayView password, QByteArrayView salt, int iterations, int length);

// The stored form of a typed password, with a fresh random salt: at most 40 characters, so it fits P_W.
QString storedForm(const QString& typed);

// True when `stored` is a stored form of exactly `typed`. The hashes are compared in constant time; a text
// that is no stored form of this program (another scheme, cut or edited) matches nothing.
bool matches(const QString& stored, const QString& typed);

// Why SYS cannot be trusted (its header disagrees with the file, or it is not the password table);
// empty when it can.
QString damage(const dbf::Table& sys);
// "A(z) sys.dbf sérült, …": the login's message for a damaged SYS (`path`: its file), saying where to move
// the file so that the next start asks for a new password.
QString damagedMessage(const QString& path, const QString& reason);

// The SYS table of the Data directory, opened in `db` (and created, with the catalogue's layout, when
// "sys.dbf" is missing). When it cannot be opened, shows that the file is damaged; when it cannot be
// created, shows the plain messages of the login; then returns nullptr.
dbf::Table* openSys(sql::Database& db);

enum class Result {
    Ok,      // the typed text is the password
    Stored,  // no password was set, or change mode: the typed text is now the password
    Wrong,   // another text than the password
    Empty,   // nothing typed; nothing changed
    Failed,  // the engine could not read or write SYS; nothing changed
    Damaged, // SYS is damaged (see damage()); nothing changed
};

// The login decision on the first row of SYS. With an empty P_W (or no row at all), or in change mode,
// the stored form of `typed` is written into P_W and posted.
Result check(dbf::Table& sys, const QString& typed, bool changeMode);

} // namespace password
