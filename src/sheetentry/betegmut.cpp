/*
 * Sets up the patient chooser and copies the chosen row's columns into the public fields;
 * placement() picks the spot from where the chooser was opened.
 */
#include "betegmut.h"

#include "dbf/table.h"
#include "masterdata/gridframe.h"

Tbetegval::Tbetegval(sql::Database& db, QWidget* form)
    : TablaValaszto(masterdata::FrameKind::Beteg, db, "betegval", QStringLiteral("Betegek választása"), form) {
    frame()->setColumnTitle(0, QStringLiteral("TAJ/Azonosító"));
}

void Tbetegval::take(const dbf::Table& beteg) {
    // An empty result clears only btaj, which callers test; the other fields keep the previous
    // patient's values.
    if (beteg.isEmpty()) {
        btaj.clear();
        return;
    }
    btaj = beteg.text(u"TAJ");
    baztip = beteg.text(u"AZTIP");
    bnev = beteg.text(u"NEV");
    bnem = beteg.text(u"NEME");
    bkozig = beteg.text(u"KOZIGKOD");
    bvaros = beteg.text(u"CIME1");
    bcim = beteg.text(u"CIME2");
    bszhely = beteg.text(u"SZULH");
    const QDate szuli = beteg.date(u"SZULI");
    // An invalid date gives an empty string; otherwise 7 March 1950 becomes "1950.03.07".
    bszido = szuli.isValid() ? szuli.toString(QStringLiteral("yyyy.MM.dd")) : QString();
}

helyzet::Chooser Tbetegval::placement() const {
    return m_bhol ? helyzet::Chooser::BetegvalForm : helyzet::Chooser::BetegvalTaj;
}
