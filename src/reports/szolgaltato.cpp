#include "szolgaltato.h"

#include "data/contract.h"
#include "sql/database.h"

#include <array>

namespace szolgaltato {

Adat elso(sql::Database& db) {
    sql::Query q(db, QStringLiteral("select * from part limit 1"));
    Adat a;
    if (q.next()) {
        // The fund's file may lack a column the header only shows.
        const auto value = [&q](const char* column) {
            const int i = q.columnIndex(QString::fromLatin1(column));
            return i < 0 ? QVariant() : q.value(i);
        };
        a.intkod = value("intkod").toString();
        a.inte = value("inte").toString();
        a.megye = value("megye");
    }
    return a;
}

QString megyeNev(const QVariant& megye) {
    static const std::array<const char*, 20> names = {"BARANYA VÁRMEGYE",
                                                      "BÁCS-KISKUN VÁRMEGYE",
                                                      "BÉKÉS VÁRMEGYE",
                                                      "BORSOD-ABAUJ-ZEMPLÉN VÁRMEGYE",
                                                      "CSONGRÁD-CSANÁD VÁRMEGYE",
                                                      "FEJÉR VÁRMEGYE",
                                                      "GYŐR-MOSON-SOPRON VÁRMEGYE",
                                                      "HAJDU-BIHAR VÁRMEGYE",
                                                      "HEVES VÁRMEGYE",
                                                      "KOMÁROM-ESZTERGOM VÁRMEGYE",
                                                      "NÓGRÁD VÁRMEGYE",
                                                      "PEST VÁRMEGYE",
                                                      "SOMOGY VÁRMEGYE",
                                                      "SZABOLCS-SZATMÁR-BEREG VÁRMEGYE",
                                                      "JÁSZ-NAGYKUN-SZOLNOK VÁRMEGYE",
                                                      "TOLNA VÁRMEGYE",
                                                      "VAS VÁRMEGYE",
                                                      "VESZPRÉM VÁRMEGYE",
                                                      "ZALA VÁRMEGYE",
                                                      "BUDAPEST"};
    bool ok = false;
    const double n = megye.toString().trimmed().toDouble(&ok);
    // A code the fund's list does not have prints no name rather than a neighbour's.
    if (!ok || n < 1 || n > 20 || n != static_cast<int>(n))
        return {};
    return QString::fromUtf8(names[static_cast<std::size_t>(n) - 1]);
}

QString verzio() {
    return QStringLiteral("v ") + QString::fromLatin1(contract::kVersion);
}

} // namespace szolgaltato
