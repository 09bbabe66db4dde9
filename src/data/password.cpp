#include "password.h"

#include "catalogue.h"

#include "common/kozos.h"
#include "common/messages.h"
#include "dbf/error.h"
#include "dbf/table.h"
#include "sql/database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>

namespace password {

namespace {

// Scheme 'A': PBKDF2-HMAC-SHA256 over the UTF-8 bytes, 9 salt bytes, 18 hash bytes, both in base64
// without padding. A new scheme gets a new tag so that stored passwords of the old one still verify.
constexpr QChar schemeTag = u'A';
constexpr int iterations = 60000; // about 0.1 s per login here, well under 0.3 s on a slower PC
constexpr int saltBytes = 9;
constexpr int hashBytes = 18;
constexpr int saltChars = saltBytes / 3 * 4;
constexpr int hashChars = hashBytes / 3 * 4;
constexpr int storedChars = 1 + saltChars + hashChars;

constexpr int sha256Block = 64;
constexpr int sha256Size = 32;

// HMAC-SHA256 with the key pads prepared once, since PBKDF2 calls it for every iteration.
class Hmac {
public:
    explicit Hmac(QByteArrayView key) {
        QByteArray k =
            key.size() > sha256Block ? QCryptographicHash::hash(key, QCryptographicHash::Sha256) : key.toByteArray();
        k.resize(sha256Block, '\0');
        m_inner = k;
        m_outer = k;
        for (int i = 0; i < sha256Block; ++i) {
            m_inner[i] = char(k[i] ^ 0x36);
            m_outer[i] = char(k[i] ^ 0x5c);
        }
    }

    // Writes the 32-byte code of `message` into `out`.
    void code(QByteArrayView message, char* out) {
        m_hash.reset();
        m_hash.addData(m_inner);
        m_hash.addData(message);
        const QByteArrayView inner = m_hash.resultView();
        std::array<char, sha256Size> innerCopy;
        std::copy(inner.begin(), inner.end(), innerCopy.begin());
        m_hash.reset();
        m_hash.addData(m_outer);
        m_hash.addData(QByteArrayView(innerCopy.data(), sha256Size));
        const QByteArrayView result = m_hash.resultView();
        std::copy(result.begin(), result.end(), out);
    }

private:
    QByteArray m_inner;
    QByteArray m_outer;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

QString encode(const QByteArray& salt, const QByteArray& hash) {
    const auto b64 = QByteArray::OmitTrailingEquals;
    return schemeTag + QString::fromLatin1(salt.toBase64(b64) + hash.toBase64(b64));
}

QByteArray derive(const QString& typed, const QByteArray& salt) {
    return pbkdf2Sha256(typed.toUtf8(), salt, iterations, hashBytes);
}

QByteArray decodeBase64(const QString& text) {
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

// Every byte is looked at whatever the first difference, so the time says nothing about the hash.
bool equalConstantTime(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QByteArray pbkdf2Sha256(QByteArrayView password, QByteArrayView salt, int iterations, int length) {
    Hmac hmac(password);
    QByteArray out;
    out.reserve(length);
    std::array<char, sha256Size> u;
    std::array<char, sha256Size> t;
    for (quint32 block = 1; out.size() < length; ++block) {
        QByteArray first = salt.toByteArray();
        first.append(char(block >> 24)).append(char(block >> 16)).append(char(block >> 8)).append(char(block));
        hmac.code(first, u.data());
        t = u;
        for (int i = 1; i < iterations; ++i) {
            hmac.code(QByteArrayView(u.data(), sha256Size), u.data());
            for (int j = 0; j < sha256Size; ++j)
                t[size_t(j)] ^= u[size_t(j)];
        }
        out.append(t.data(), std::min<qsizetype>(sha256Size, length - out.size()));
    }
    return out;
}

QString storedForm(const QString& typed) {
    QByteArray salt(saltBytes, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return encode(salt, derive(typed, salt));
}

bool matches(const QString& stored, const QString& typed) {
    if (stored.size() != storedChars || stored[0] != schemeTag)
        return false;
    const QByteArray salt = decodeBase64(stored.mid(1, saltChars));
    const QByteArray hash = decodeBase64(stored.mid(1 + saltChars));
    if (salt.size() != saltBytes || hash.size() != hashBytes)
        return false;
    return equalConstantTime(derive(typed, salt), hash);
}

QString damage(const dbf::Table& sys) {
    if (sys.readOnly())
        return sys.readOnlyReason();
    if (sys.fieldIndex(u"P_W") < 0)
        return QStringLiteral("nem a jelszó táblája: hiányzik belőle a P_W mező");
    return {};
}

QString damagedMessage(const QString& path, const QString& reason) {
    // The backup does not hold the password table, so a restore would not mend it; without the file the
    // next start asks for a new password, as on the first run.
    const QFileInfo info(path);
    return QStringLiteral("A(z) %1 sérült, a jelszó nem ellenőrizhető: %2\r"
                          "Helyezze át a(z) %1 állományt a(z) %3 könyvtárból egy másik könyvtárba (vagy nevezze át "
                          "például %4 névre), majd indítsa újra a programot: a program ekkor új jelszót kér, és azt "
                          "jegyzi meg. A többi adat megmarad.\rA program kilép!")
        .arg(info.fileName(), reason, QDir::toNativeSeparators(info.absolutePath()),
             info.completeBaseName() + QStringLiteral(".hibas"));
}

dbf::Table* openSys(sql::Database& db) {
    const catalogue::TableDef& def = catalogue::get(QStringLiteral("SYS"));
    const QString path = db.filePath(def.fileName);
    if (QFileInfo::exists(path)) {
        try {
            return &db.table(def.fileName);
        } catch (const dbf::Error& e) {
            ui::error(damagedMessage(path, e.message()));
            return nullptr;
        }
    }
    try {
        return &db.create(def.fileName, def.fields);
    } catch (const dbf::Error&) {
        ui::plain(QStringLiteral("Hiba a lefutásban"));
        ui::plain(QStringLiteral("Hiba a készítésben!!!"));
        return nullptr;
    }
}

Result check(dbf::Table& sys, const QString& typed, bool changeMode) {
    if (typed.isEmpty())
        return Result::Empty;
    // A damaged table is no answer about the password, and nothing is written into it.
    if (!damage(sys).isEmpty())
        return Result::Damaged;
    try {
        if (sys.state() != dbf::Table::State::Browse)
            sys.cancel();
        sys.first();
        const bool hasRow = !sys.eof();
        const QString stored = hasRow ? sys.text(u"P_W") : QString();
        if (kozos::ures(stored) || changeMode) {
            // A table created and left before its first row was posted has no row yet.
            if (hasRow)
                sys.edit();
            else
                sys.append();
            sys.setValue(u"P_W", storedForm(typed));
            sys.post();
            return Result::Stored;
        }
        return matches(stored, typed) ? Result::Ok : Result::Wrong;
    } catch (const dbf::Error&) {
        if (sys.state() != dbf::Table::State::Browse)
            sys.cancel();
        return Result::Failed;
    }
}

} // namespace password
