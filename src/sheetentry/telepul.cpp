#include "telepul.h"

#include "dbf/table.h"

Ttelepval::Ttelepval(sql::Database& db, QWidget* form)
    : TablaValaszto(masterdata::FrameKind::Telep, db, "telepval", QStringLiteral("Település választása"), form) {}

void Ttelepval::take(const dbf::Table& telep) {
    vkod = telep.isEmpty() ? QString() : telep.text(u"KOZIGKOD");
    vnev = telep.isEmpty() ? QString() : telep.text(u"HELYNEV");
}

helyzet::Chooser Ttelepval::placement() const {
    return m_honnan == QLatin1String("B") ? helyzet::Chooser::TelepvalBeteg : helyzet::Chooser::TelepvalForm;
}
