#include "damaged.h"

#include "catalogue.h"
#include "dbf/durable.h"
#include "dbf/error.h"
#include "dbf/files.h"
#include "dbf/table.h"
#include "sql/database.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

namespace damaged {

namespace {

// What each table holds, for the message that a file holds another table.
QString contents(const QString& table) {
    static const std::pair<const char*, const char*> names[] = {
        {"ZARAS", "a zárások"},        {"SYS", "a jelszó"},
        {"BNOTORZS", "a BNO-kódok"},   {"ORVOS", "az orvosok"},
        {"BETEG", "a betegek"},        {"PART", "az intézmény adatainak"},
        {"SZERZ", "a szerződések"},    {"SZOLGSZ", "a szolgáltatást nyújtók"},
        {"TELEPUL", "a települések"},  {"TERULET", "a területek"},
        {"THELY", "a telephelyek"},    {"APOL", "az ápolók"},
        {"MARADV", "a maradványok"},   {"LAP", "az ápolási lapok"},
        {"ELREND", "az elrendelések"}, {"LAPB", "a vizitek"}};
    for (const auto& [name, text] : names) {
        if (table == QLatin1String(name))
            return QString::fromUtf8(text);
    }
    return QStringLiteral("a(z) ") + table;
}

QString fileNameOf(sql::Database& db, const catalogue::TableDef& def) {
    return QFileInfo(db.filePath(def.fileName)).fileName();
}

} // namespace

QStringList requiredFields(const catalogue::TableDef& def) {
    if (def.owned) {
        QStringList out;
        for (const dbf::FieldDef& f : def.fields) {
            // Sheets of the layout before the doctor's type was recorded lack ORVTIP.
            if (def.name == u"LAP" && f.name == u"ORVTIP")
                continue;
            out << f.name;
        }
        return out;
    }
    if (def.name == u"BNOTORZS")
        return {QStringLiteral("KOD10"), QStringLiteral("NEV")};
    if (def.name == u"PART")
        return {QStringLiteral("INTKOD")};
    if (def.name == u"SZERZ")
        return {QStringLiteral("SZKEZD"), QStringLiteral("FINKOD")};
    if (def.name == u"SZOLGSZ")
        return {QStringLiteral("KEZD"), QStringLiteral("SSORSZAM"), QStringLiteral("NEV")};
    if (def.name == u"TELEPUL")
        return {QStringLiteral("KOZIGKOD"), QStringLiteral("HELYNEV")};
    if (def.name == u"TERULET")
        return {QStringLiteral("KOZIGKOD"), QStringLiteral("KEZD")};
    if (def.name == u"THELY")
        return {QStringLiteral("TSORSZAM"), QStringLiteral("KEZD")};
    return {};
}

namespace {

bool numeric(dbf::FieldType t) {
    return t == dbf::FieldType::Numeric || t == dbf::FieldType::Float;
}

// A field of a type the program does not know (memo and others, read as opaque bytes), or a field of the
// catalogue's layout with another type: the table is not the one the program works with.
QString typeProblem(const dbf::Table& t, const catalogue::TableDef& def) {
    for (const dbf::FieldDef& f : t.schema().fields()) {
        if (f.type == dbf::FieldType::Memo)
            return QStringLiteral("ismeretlen típusú mező van benne: %1").arg(f.name);
        for (const dbf::FieldDef& own : def.fields) {
            if (own.name.compare(f.name, Qt::CaseInsensitive) == 0 && own.type != f.type &&
                !(numeric(own.type) && numeric(f.type)))
                return QStringLiteral("nem %1 táblája: a(z) %2 mező típusa %3, nem %4")
                    .arg(contents(def.name), f.name, QString(QLatin1Char(char(f.type))),
                         QString(QLatin1Char(char(own.type))));
        }
    }
    return {};
}

} // namespace

QString problem(sql::Database& db, const catalogue::TableDef& def) {
    dbf::Table& t = db.table(def.name);
    if (!t.readOnly()) {
        QStringList missing;
        for (const QString& field : requiredFields(def)) {
            if (t.fieldIndex(field) < 0)
                missing << field;
        }
        if (!missing.isEmpty())
            t.refuseWrites(QStringLiteral("nem %1 táblája: hiányzik belőle a(z) %2 mező")
                               .arg(contents(def.name), missing.join(QStringLiteral(", "))));
        else if (const QString wrongType = typeProblem(t, def); !wrongType.isEmpty())
            t.refuseWrites(wrongType);
    }
    return t.readOnlyReason();
}

bool isDamaged(sql::Database& db, const QString& name) {
    const catalogue::TableDef& def = catalogue::get(name);
    if (!QFileInfo::exists(db.filePath(def.fileName)))
        return false;
    try {
        return !problem(db, def).isEmpty();
    } catch (const dbf::OutOfMemory&) {
        throw; // the file is whole
    } catch (const dbf::Error&) {
        return true;
    }
}

QStringList names(sql::Database& db) {
    QStringList out;
    for (const catalogue::TableDef& def : catalogue::tables()) {
        if (def.name != u"SYS" && isDamaged(db, def.name))
            out << def.name;
    }
    return out;
}

std::vector<Finding> survey(sql::Database& db) {
    // An index file the open cannot use is written only once its table is known to be the catalogue's.
    struct Hold {
        Hold() { dbf::Table::holdIndexWritesAtOpen(true); }
        ~Hold() { dbf::Table::holdIndexWritesAtOpen(false); }
    } hold;
    std::vector<Finding> out;
    std::vector<dbf::Table*> sound;
    for (const catalogue::TableDef& def : catalogue::tables()) {
        if (def.name == u"SYS" || !QFileInfo::exists(db.filePath(def.fileName)))
            continue;
        const QString file = fileNameOf(db, def);
        try {
            const QString reason = problem(db, def);
            if (!reason.isEmpty())
                out.push_back({file, reason});
            else
                sound.push_back(&db.table(def.name));
        } catch (const dbf::OutOfMemory&) {
            throw; // not damage: the file is whole
        } catch (const dbf::Error& e) {
            out.push_back({file, e.message()});
        }
    }
    for (dbf::Table* t : sound) {
        try {
            t->writeHeldIndex();
        } catch (const dbf::OutOfMemory&) {
            throw;
        } catch (const dbf::Error& e) {
            qWarning("%s", qPrintable(e.message())); // written again when the table closes
        }
    }
    return out;
}

void checkOpenTables(sql::Database& db) {
    for (const catalogue::TableDef& def : catalogue::tables()) {
        if (!db.isOpen(def.name))
            continue;
        try {
            db.table(def.name).checkFile();
        } catch (const dbf::Error&) {
            // Read only from now on; the engine's observer tells the clerk.
        }
    }
}

void refuse(sql::Database& db, const QStringList& fileNames, const QString& reason) {
    for (const QString& name : fileNames) {
        const catalogue::TableDef* def = catalogue::find(name);
        if (!def || !QFileInfo(name).suffix().startsWith(QLatin1String("dbf"), Qt::CaseInsensitive) ||
            !QFileInfo::exists(db.filePath(def->fileName)))
            continue;
        try {
            db.table(def->name).refuseWrites(reason);
        } catch (const dbf::OutOfMemory&) {
            throw;
        } catch (const dbf::Error&) {
            // Cannot be opened at all: nothing writes to it anyway.
        }
    }
}

QString message(const std::vector<Finding>& findings) {
    QString text =
        findings.size() == 1
            ? QStringLiteral("Az alábbi tábla sérült, ezért a program csak olvasásra nyitotta meg:\r")
            : QStringLiteral("Az alábbi táblák sérültek, ezért a program csak olvasásra nyitotta meg őket:\r");
    for (const Finding& f : findings)
        text += QStringLiteral("%1: %2\r").arg(f.fileName, f.reason);
    text += findings.size() == 1
                ? QStringLiteral("Ami olvasható belőle, az megtekinthető és nyomtatható, de nem módosítható.\r")
                : QStringLiteral("Ami olvasható belőlük, az megtekinthető és nyomtatható, de nem módosítható.\r");
    text += QStringLiteral("Töltse vissza az adatokat egy biztonsági mentésből (Visszatöltés)! "
                           "Az Indexelés ezt nem javítja ki.");
    return text;
}

void removeLeftovers(const QString& directory) {
    for (const catalogue::TableDef& def : catalogue::tables()) {
        const QString table = QDir(directory).filePath(def.fileName);
        // The recovery has renamed a whole index file that belongs to its table into place: what is left
        // was written for a table file that never took the old one's place.
        const QString index = QFileInfo(table).completeBaseName() + QStringLiteral(".mdx.tmp");
        for (const QString& leftover : {table + QStringLiteral(".tmp"), QDir(directory).filePath(index)})
            dbf::durable::remove(dbf::resolveCase(leftover));
    }
}

} // namespace damaged
