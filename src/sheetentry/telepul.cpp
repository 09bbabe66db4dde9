#include "telepul.h"

#include "dbf/table.h"
#include "masterdata/betegfel.h"

Ttelepval::Ttelepval(sql::Database& db, QWidget* form)
    : TablaValaszto(masterdata::FrameKind::Telep, db, "telepval", QStringLiteral("Település választása"), form) {}

void Ttelepval::take(const dbf::Table& telep) {
    vkod = telep.isEmpty() ? QString() : telep.text(u"KOZIGKOD");
    vnev = telep.isEmpty() ? QString() : telep.text(u"HELYNEV");
}

helyzet::Chooser Ttelepval::placement() const {
    return m_honnan == QLatin1String("B") ? helyzet::Chooser::TelepvalBeteg : helyzet::Chooser::TelepvalForm;
}

void Ttelepval::forPatients(masterdata::Tbetegfel& betegfel, sql::Database& db) {
    auto* chooser = new Ttelepval(db, &betegfel);
    chooser->setCaller(&betegfel);
    chooser->setHonnan(QStringLiteral("B"));
    // Not cleared when shown: a cancel after an earlier choice hands that choice back, as in the entry form.
    betegfel.setTelepval([chooser] {
        chooser->choose();
        return masterdata::Tbetegfel::Telepules{chooser->vkod, chooser->vnev};
    });
}
