/*
 * Writes a small set of fund data tables into a directory through dbf::Table, one file per table,
 * each with fixed fields and one or two sample rows. Tables named in skip are left out, compared
 * case-insensitively, so a test can leave one missing. withFinkod adds a FINKOD field to Szerz.dbf
 * and fills it in each row. The directory is created when missing.
 */
#include "fundfiles.h"

#include "dbf/table.h"

#include <QDir>

namespace testsupport {

namespace {
using dbf::FieldDef;
using dbf::FieldType;
using dbf::fields::C;
using dbf::fields::D;
using dbf::fields::N;
} // namespace

void writeFundFiles(const QString& dataDir, const QStringList& skip, bool withFinkod) {
    QDir().mkpath(dataDir);
    const auto path = [&](const char* f) { return QDir(dataDir).filePath(QString::fromLatin1(f)); };
    // Skip entries are table names without extension, so "szerz" skips Szerz.dbf.
    const auto wanted = [&](const char* t) { return !skip.contains(QString::fromLatin1(t), Qt::CaseInsensitive); };
    if (wanted("PART")) {
        auto t = dbf::Table::create(path("Part.dbf"), {C("INTKOD", 4), C("INTE", 40), C("MEGYE", 2), C("IRSZAM", 4),
                                                       C("HELY", 25), C("UTCA", 30)});
        // appendRow takes its values in field order.
        t->appendRow({QStringLiteral("9876"), QStringLiteral("Gondos Kéz Otthonápolási Kft."), QStringLiteral("13"),
                      QStringLiteral("2600"), QStringLiteral("Vác"), QStringLiteral("Fő utca 1.")});
    }
    if (wanted("SZERZ")) {
        std::vector<FieldDef> f = {D("SZKEZD"), D("SZVEG"), C("SZSZAM", 10)};
        if (withFinkod)
            f.push_back(C("FINKOD", 9));
        // Seven numeric fields of width 6 are added, of which the rows below set only three.
        for (const char* n : {"TERVVIZ", "NORMVIZ", "APTVIZ", "SZAKTVIZ", "POTVIZ", "PAPVIZ", "PSZAKVIZ"})
            f.push_back(N(n, 6));
        auto t = dbf::Table::create(path("Szerz.dbf"), f);
        // Out of date order on purpose: the tag orders them.
        const struct {
            QDate from, to;
            const char* finkod;
        } rows[] = {{QDate(2020, 1, 1), QDate(), "300000002"}, {QDate(2010, 1, 1), QDate(2019, 12, 31), "300000001"}};
        for (const auto& r : rows) {
            // Each row is built with append, then the setValue calls, then post; fields not set
            // keep what append leaves.
            t->append();
            t->setValue(u"SZKEZD", r.from);
            t->setValue(u"SZVEG", r.to);
            if (withFinkod)
                t->setValue(u"FINKOD", QString::fromLatin1(r.finkod));
            t->setValue(u"TERVVIZ", 300);
            t->setValue(u"APTVIZ", 200);
            t->setValue(u"SZAKTVIZ", 100);
            t->post();
        }
    }
    if (wanted("SZOLGSZ")) {
        auto t = dbf::Table::create(path("Szolgsz.dbf"), {C("INTKOD", 4), N("SSORSZAM", 5), D("KEZD"), D("VEG"),
                                                          C("TAJ", 9), C("NEV", 30), N("SZAKAPO", 3)});
        // QVariant() is passed for VEG, the end date.
        t->appendRow({QStringLiteral("9876"), 1, QDate(2010, 1, 1), QVariant(), QStringLiteral("123456788"),
                      QStringLiteral("Nagy Ilona"), 40});
    }
    if (wanted("TELEPUL")) {
        auto t = dbf::Table::create(path("Telepul.dbf"), {C("KOZIGKOD", 7), C("HELYNEV", 25)});
        t->appendRow({QStringLiteral("1234567"), QStringLiteral("Vác")});
    }
    if (wanted("TERULET")) {
        auto t = dbf::Table::create(path("Terulet.dbf"), {N("TSORSZAM", 5), D("KEZD"), D("VEG"), C("KOZIGKOD", 7),
                                                          C("HELYNEV", 25), N("LETSZAM", 7), C("KULTER", 1)});
        // Only six values are given for the seven fields, leaving KULTER without one.
        t->appendRow({1, QDate(2010, 1, 1), QVariant(), QStringLiteral("1234567"), QStringLiteral("Vác"), 33000});
    }
    if (wanted("THELY")) {
        auto t = dbf::Table::create(path("Thely.dbf"), {N("TSORSZAM", 5), D("KEZD"), D("VEG"), C("KOZIGKOD", 7),
                                                        C("HELYNEV", 25), C("CIM", 30), N("NAP", 1)});
        t->appendRow({1, QDate(2010, 1, 1), QVariant(), QStringLiteral("1234567"), QStringLiteral("Vác"),
                      QStringLiteral("Fő utca 1."), 5});
    }
    if (wanted("BNOTORZS")) {
        // This table gets two rows, each a code and a name.
        auto t = dbf::Table::create(path("Bnotorzs.dbf"), {C("KOD10", 5), C("NEV", 60)});
        t->appendRow({QStringLiteral("I6340"), QStringLiteral("Agyi infarctus")});
        t->appendRow({QStringLiteral("Z7490"), QStringLiteral("Gondozásra szoruló személy")});
    }
}

} // namespace testsupport
