/*
 * Checks and writes the remainder rows behind the Tmaradfel dialog: kesz validates, asks, then
 * appends or edits and posts, while torol asks, then deletes and packs; both report through ui
 * messages.
 */
#include "maradvanyrules.h"

#include "common/kozos.h"
#include "common/messages.h"
#include "dbf/error.h"
#include "dbf/table.h"

namespace maradvany {

Outcome kesz(dbf::Table& maradv, const QString& intkod, bool modify, const QString& mido, const QString& mft) {
    if (kozos::ures(mido) || kozos::ures(mft)) {
        ui::warning(QStringLiteral("Az maradvány adatait ki kell tölteni!"));
        return Outcome::Stay;
    }
    bool whole = false;
    // After trimming, the amount must parse as a whole number: "1500" passes, while "15.5" and "1
    // 500" are refused.
    const qlonglong ft = mft.trimmed().toLongLong(&whole);
    if (!whole) {
        ui::warning(QStringLiteral("A Ft csak szám lehet!"));
        return Outcome::Stay;
    }
    // Zero and negative amounts are both refused.
    if (ft <= 0) {
        ui::warning(QStringLiteral("A Ft nem lehet 0!"));
        return Outcome::Stay;
    }
    if (!ui::confirm(QStringLiteral("Elmenti a maradvány adatait ?")))
        return Outcome::Declined;

    try {
        if (modify) {
            maradv.edit();
        } else {
            // Only a new row is checked for an existing period; a modified row keeps the period
            // that the read-only field showed.
            if (maradv.locate(QStringLiteral("MIDOSZAK"), {mido})) {
                ui::warning(QStringLiteral("Adott időszakra már létezik maradvány!"));
                return Outcome::Stay;
            }
            maradv.append();
        }
        maradv.setValue(u"INTKOD", intkod);
        maradv.setValue(u"MIDOSZAK", mido);
        maradv.setValue(u"FT", ft);
        maradv.post();
    } catch (const dbf::Error& e) {
        // The pending edit or append is cancelled, so a failed write does not leave the table in
        // an editing state.
        maradv.cancel();
        ui::error(e.message());
        return Outcome::Stay;
    }
    return Outcome::Saved;
}

bool torol(dbf::Table& maradv) {
    if (maradv.isEmpty())
        return false;
    if (!ui::confirm(QStringLiteral("Biztosan törli a maradvány adatait ?")))
        return false;
    try {
        maradv.remove();
        maradv.pack();
    } catch (const dbf::Error& e) {
        ui::error(e.message());
    }
    // The cursor goes to the first row whether or not the deletion raised an error.
    maradv.first();
    return true;
}

} // namespace maradvany
