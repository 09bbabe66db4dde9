#include "sheetregister/evesattekintes.h"

#include "common/messages.h"
#include "reports/figures.h"
#include "sheetregister/laplista.h"

#include <QDate>

namespace evesattekintes {

namespace {

// The monthly figures report a month without contract in a box; the overview shows such a month as
// having no contract line instead of stopping the clerk twelve times.
class Csendes final : public ui::Messenger {
public:
    void show(ui::Kind, const QString&) override {}
    bool confirm(const QString&) override { return false; }
};

} // namespace

std::optional<std::vector<Honap>> ev(sql::Database& db, const QString& id) {
    Csendes csendes;
    const ui::Installed<ui::Messenger> csend(csendes);
    const laplista::Szakasz szakasz = laplista::evAblak(id);
    std::vector<Honap> honapok;
    for (int h = szakasz.tol.mid(5, 2).toInt(); h <= 12; ++h) {
        Honap sor;
        sor.idoszak = id.left(4) + u'.' + QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
        const int alapert = figures::ertad(sor.idoszak).alapert;
        const std::optional<figures::Visits> vizit = figures::eddigi(db, sor.idoszak, figures::Mode::All);
        const std::optional<figures::Amounts> osszeg = figures::eddigift(db, sor.idoszak, figures::Mode::All, alapert);
        if (!vizit || !osszeg)
            return std::nullopt;
        sor.vizit = vizit->nursing + vizit->other;
        sor.osszeg = (osszeg->amount + osszeg->supplement) / 1000;
        const figures::Contract szerz = figures::szvissza(db, sor.idoszak, alapert);
        if (szerz.szerznez) {
            sor.szerzVizit = szerz.szv + szerz.szv2;
            sor.szerzOsszeg = szerz.szf;
        }
        honapok.push_back(sor);
    }
    return honapok;
}

} // namespace evesattekintes
