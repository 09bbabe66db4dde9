/*
 * Reads the provider's header data from the first PART row, leaving fields empty when there is
 * none, and builds the header's version text.
 */
#include "szolgaltato.h"

#include "data/contract.h"
#include "sql/database.h"

namespace szolgaltato {

Adat elso(sql::Database& db) {
    sql::Query q(db, QStringLiteral("select * from part limit 1"));
    Adat a;
    if (q.next()) {
        // The fund's file may lack a column the header only shows.
        const auto value = [&q](const char* column) {
            const int i = q.columnIndex(QString::fromLatin1(column));
            // A missing column gives a null QVariant, so toString yields empty text.
            return i < 0 ? QVariant() : q.value(i);
        };
        a.intkod = value("intkod").toString();
        a.inte = value("inte").toString();
        a.megye = value("megye");
    }
    return a;
}

QString verzio() {
    return QStringLiteral("v ") + QString::fromLatin1(contract::kVersion);
}

} // namespace szolgaltato
