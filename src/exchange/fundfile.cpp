/*
 * Helpers shared by the imports that read the county fund's dBase files. open() is the check every
 * file passes: it opens the table through the engine, refuses unreadable, read-only or wrongly
 * typed files with a Hungarian BadFile reason that names the fund's file, and checks values
 * strictly. The value readers then turn checked fields into the form our tables keep, and return
 * empty text where a value is not usable. chooseSource and intkod run the opening dialog and the
 * provider-code check. Copies removes the temporary copies.
 */
#include "fundfile.h"

#include "common/desktop.h"
#include "common/kozos.h"
#include "common/messages.h"
#include "dbf/error.h"
#include "dbf/files.h"
#include "dbf/strict.h"
#include "dbf/table.h"
#include "sql/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace fundfile {

namespace {

// These are the Hungarian type names for open()'s wrong-type message; each matches the field types
// usable() accepts for that Kind.
QString typeName(Kind kind) {
    switch (kind) {
    case Kind::Text:
        return QStringLiteral("karakteres vagy numerikus");
    case Kind::Number:
        return QStringLiteral("numerikus");
    case Kind::Date:
        return QStringLiteral("dátum");
    }
    return {};
}

bool usable(dbf::FieldType type, Kind kind) {
    switch (kind) {
    case Kind::Text:
        // Text also accepts numeric fields, because text() prints their numbers as text.
        return type == dbf::FieldType::Character || type == dbf::FieldType::Numeric;
    case Kind::Number:
        return type == dbf::FieldType::Numeric || type == dbf::FieldType::Float;
    case Kind::Date:
        return type == dbf::FieldType::Date;
    }
    return false;
}

bool allDigits(const QString& s) {
    // An empty string does not count as digits. As a result, taj() returns an empty value
    // unchanged instead of padding it to nine zeros.
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

std::unique_ptr<dbf::Table> open(const QString& path, const QString& name, const std::vector<Need>& needs,
                                 Values values) {
    // The engine's messages name the file by its path: a copy in TEMP or an unpacked archive, gone by the
    // time the clerk reads the message. They name the fund's file instead.
    const auto named = [&](QString text) { return text.replace(dbf::resolveCase(path), name).replace(path, name); };
    std::unique_ptr<dbf::Table> table;
    try {
        table = dbf::Table::open(path);
    } catch (const dbf::Error& e) {
        throw BadFile(QStringLiteral("A(z) %1 nem olvasható dBase állomány (%2)").arg(name, named(e.message())));
    }
    // A table that the engine can open only read-only is refused, and the message gives the
    // engine's reason.
    if (table->readOnly())
        throw BadFile(QStringLiteral("A(z) %1 sérült (%2)").arg(name, named(table->readOnlyReason())));
    std::vector<int> read;
    for (const Need& need : needs) {
        const QString field = QString::fromLatin1(need.name);
        const int i = table->fieldIndex(field);
        if (i < 0)
            throw BadFile(QStringLiteral("A(z) %1 állományban nincs %2 mező").arg(name, field));
        const dbf::FieldDef& f = table->schema().at(i);
        if (!usable(f.type, need.kind))
            throw BadFile(QStringLiteral("A(z) %1 állomány %2 mezője nem %3").arg(name, field, typeName(need.kind)));
        // For example, a need with ours 10 refuses an N field and a C(12) field, while a C(8)
        // field passes.
        if (need.ours > 0 && (f.type != dbf::FieldType::Character || f.width > need.ours))
            throw BadFile(QStringLiteral("A(z) %1 állomány %2 mezője %3(%4), a programé C(%5): nem fér el")
                              .arg(name, field, QChar(char16_t(f.type)))
                              .arg(f.width)
                              .arg(need.ours));
        read.push_back(i);
    }
    // With Needed and no fields listed, no values are checked, so Ma and Mc are only opened. Every
    // passes an empty list, which stands for all fields.
    if (values == Values::Every || !read.empty()) {
        try {
            dbf::checkValues(*table, name, values == Values::Every ? std::vector<int>() : read);
        } catch (const dbf::Error& e) {
            throw BadFile(e.message());
        }
    }
    return table;
}

int field(const dbf::Table& table, const char* name) {
    return table.requireField(QString::fromLatin1(name));
}

QString text(const dbf::RecordView& row, int field) {
    const dbf::FieldDef& f = row.schema().at(field);
    // Numbers are printed without an exponent. 1234.0 gives "1234" even in an N(7,2) field, 12.5
    // in N(5,2) gives "12.50", and a blank number gives empty text.
    if (f.type == dbf::FieldType::Numeric || f.type == dbf::FieldType::Float) {
        if (row.isBlank(field))
            return {};
        const double v = row.number(field);
        if (f.decimals == 0 || v == std::floor(v))
            return QString::number(qlonglong(std::llround(v)));
        return QString::number(v, 'f', f.decimals);
    }
    return row.text(field).trimmed();
}

double number(const dbf::RecordView& row, int field) {
    const dbf::FieldDef& f = row.schema().at(field);
    if (f.type == dbf::FieldType::Character)
        return row.text(field).trimmed().toDouble();
    return row.number(field);
}

QString period(const dbf::RecordView& row, int field) {
    // Read for every row of twenty years: digits checked by hand rather than by a pattern.
    const QString t = text(row, field);
    // For example, "202403" gives "2024.03", while "202413" (month 13) and "20243" (five
    // characters) give empty text.
    if (t.size() != 6 || !allDigits(t))
        return {};
    const int month = t.mid(4).toInt();
    if (month < 1 || month > 12)
        return {};
    return t.left(4) + u'.' + t.mid(4);
}

QString sorsz(const dbf::RecordView& row, int field) {
    const QString t = text(row, field);
    bool ok = false;
    const int n = t.toInt(&ok);
    // For example, 42 gives "00042", while "-1", "100000" and "abc" give empty text.
    if (!ok || n < 0 || n > 99999)
        return {};
    return kozos::balratolt(QString::number(n), 5, QStringLiteral("0"));
}

QString code(const dbf::RecordView& row, int field) {
    const dbf::FieldDef& f = row.schema().at(field);
    const QString t = text(row, field);
    // Character fields, empty values and values with any non-digit, such as "12.50", are returned
    // unchanged.
    if (f.type == dbf::FieldType::Character || t.isEmpty() || !allDigits(t))
        return t;
    // The padded width is the field width minus the decimals and the point. So "12" from N(5,0)
    // becomes "00012" and from N(7,2) becomes "0012"; a longer value is never cut.
    return kozos::balratolt(t, std::max(int(t.size()), f.width - (f.decimals > 0 ? f.decimals + 1 : 0)),
                            QStringLiteral("0"));
}

QString taj(const dbf::RecordView& row, int field) {
    const QString t = text(row, field);
    // A value with nine or more digits, or with any non-digit, is left as it is; "12345" becomes
    // "000012345".
    if (!allDigits(t) || t.size() >= 9)
        return t;
    return kozos::balratolt(t, 9, QStringLiteral("0"));
}

QString intkod(sql::Database& db) {
    QString code;
    try {
        dbf::Table& part = db.table(QStringLiteral("PART"));
        // When PART has no current row, the cursor moves to the first row. If recNo() is still 0
        // afterwards, the code stays empty.
        if (part.recNo() == 0)
            part.first();
        if (part.recNo() != 0)
            code = part.text(u"INTKOD").trimmed();
    } catch (const dbf::Error&) {
        // A read error is treated like a missing code: the message below is shown.
        code.clear();
    }
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+$"));
    // Only ASCII letters and digits pass, and an empty code fails the pattern because it needs at
    // least one character.
    if (!plain.match(code).hasMatch()) {
        ui::error(QStringLiteral("A PART táblában nincs érvényes intézménykód (INTKOD): \"%1\"!\r"
                                 "A beolvasás nem lehetséges!")
                      .arg(code));
        return {};
    }
    return code;
}

std::optional<Source> chooseSource(sql::Database& db, const QString& temp, const QString& question,
                                   const QString& skipped, const QString& closing) {
    if (!ui::confirm(question)) {
        ui::warning(skipped);
        return std::nullopt;
    }
    Source source{intkod(db), QString()};
    if (source.intkod.isEmpty())
        return std::nullopt;
    const ui::DirectoryChoice choice =
        ui::chooseDirectory(QStringLiteral("Beolvasás helyének kiválasztása"), ui::ChooserMode::Backup);
    if (!choice.accepted)
        return std::nullopt;
    // The copies go to TEMP and are removed at the end: TEMP itself cannot be the source.
    if (sameDirectory(choice.directory, temp)) {
        ui::error(QStringLiteral("A TEMP könyvtárból nem lehet beolvasni!\r") + closing);
        return std::nullopt;
    }
    source.directory = choice.directory;
    return source;
}

bool sameDirectory(const QString& a, const QString& b) {
    // canonicalFilePath() is empty for a path that does not exist, so a missing directory never
    // counts as the same as anything.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

QString badFileMessage(const QString& reason, const QString& closing) {
    return QStringLiteral("Hibás beolvasandó állomány!\r") + reason + u'\r' + closing;
}

Copies::~Copies() {
    // Results of QFile::remove are ignored, so a path registered before its copy was made is
    // simply passed over.
    for (const QString& path : m_paths)
        QFile::remove(path);
}

} // namespace fundfile
