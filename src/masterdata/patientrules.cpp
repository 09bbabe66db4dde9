/*
 * Rules behind the patients window, with no widgets involved. missing lists the blank required
 * entries, tajExists and generatedId keep TAJ values apart among BETEG rows, hasSheets asks the
 * SQL database whether any sheet uses a TAJ, and save writes an Entry into BETEG. save runs the
 * duplicate check before touching the table and, for a change, the sheet check before edit(), so a
 * refused save leaves the row unedited.
 */
#include "patientrules.h"

#include "common/kozos.h"
#include "dbf/codepage852.h"
#include "dbf/error.h"
#include "dbf/table.h"
#include "sql/database.h"

namespace masterdata::patients {

Missing missing(const Entry& e) {
    Missing m;
    // Records the item when it is blank, and keeps the focus on the first blank control: for
    // example, a blank name and a blank address give both items and focus Bnev.
    const auto need = [&m](bool blank, const char* item, const char* control) {
        if (!blank)
            return;
        m.items << QString::fromUtf8(item);
        if (m.focus.isEmpty())
            m.focus = QString::fromLatin1(control);
    };
    need(kozos::ures(e.taj), "TAJ szám", "btaj");
    need(kozos::ures(e.nev), "Beteg neve", "Bnev");
    need(kozos::ures(e.nem), "Beteg neme", "bnem");
    // The address counts as blank when any of code, town or street is blank.
    need(kozos::ures(e.kod) || kozos::ures(e.varos) || kozos::ures(e.cim), "Beteg címe", "bkod");
    // Only the digits count, so a mask with no digits typed counts as blank.
    need(kozos::ures(dateDigits(e.szuli)), "Beteg születési ideje", "bszido");
    need(kozos::ures(e.azt), "Azonosító típus", "azt");
    return m;
}

QString missingMessage(const Missing& m) {
    QString text = QStringLiteral("A következő mezők kitöltése kötelező:\r");
    for (const QString& item : m.items)
        text += item + QLatin1Char('\r');
    return text;
}

QString nemCode(const QString& text) {
    if (text == QStringLiteral("Férfi"))
        return QStringLiteral("F");
    if (text == QStringLiteral("Nő"))
        return QStringLiteral("N");
    return QString();
}

QString nemText(const QString& code) {
    if (code == QStringLiteral("F"))
        return QStringLiteral("Férfi");
    if (code == QStringLiteral("N"))
        return QStringLiteral("Nő");
    return QString();
}

QString dateDigits(const QString& masked) {
    QString digits;
    for (QChar c : masked) {
        if (c.isDigit())
            digits += c;
    }
    return digits;
}

bool tajExists(const dbf::Table& beteg, const QString& taj, uint32_t except) {
    const QString key = taj.trimmed();
    if (key.isEmpty())
        return false;
    const int field = beteg.fieldIndex(u"TAJ");
    // Searches the Beteg1 index with the key encoded in code page 852. Each hit is compared again
    // on its text, and the row `except` is skipped, so a patient being changed does not clash with
    // itself.
    for (const uint32_t r : beteg.seekAll(QStringLiteral("Beteg1"), dbf::cp852::encode(key))) {
        if (r != except && beteg.record(r).text(field) == key)
            return true;
    }
    return false;
}

QString generatedId(const dbf::Table& beteg, qint64 base) {
    // Example: base 1000 with 5 live patients tries 1005; if a patient already has 1005 it tries
    // 1006, and so on.
    qint64 id = base + qint64(beteg.liveCount());
    while (tajExists(beteg, QString::number(id)))
        ++id;
    return QString::number(id);
}

bool hasSheets(sql::Database& db, const QString& taj) {
    sql::Query q(db, QStringLiteral("select 1 from lap where taj = ? limit 1"));
    q.bind(1, taj.trimmed());
    // True as soon as one row comes back.
    return q.next();
}

SaveResult save(sql::Database& db, dbf::Table& beteg, const Entry& e, uint32_t recno) {
    const QString taj = e.taj.trimmed();
    // Checked first, with recno as the exception, so a duplicate is refused before any edit
    // begins.
    if (tajExists(beteg, taj, recno))
        return SaveResult::Duplicate;
    try {
        if (recno) {
            // A record number that cannot be reached gives Failed without editing anything.
            if (!beteg.gotoBookmark(recno))
                return SaveResult::Failed;
            const QString old = beteg.text(u"TAJ");
            // The old TAJ is looked up on sheets only when it changes.
            if (old != taj && hasSheets(db, old))
                return SaveResult::TajOnSheets;
            beteg.edit();
        } else {
            beteg.append();
        }
        beteg.setValue(u"AZTIP", e.azt);
        beteg.setValue(u"TAJ", e.taj);
        beteg.setValue(u"NEV", e.nev);
        const QString nem = nemCode(e.nem);
        // An unrecognised sex leaves NEME as it was.
        if (!nem.isEmpty())
            beteg.setValue(u"NEME", nem);
        beteg.setValue(u"KOZIGKOD", e.kod);
        beteg.setValue(u"CIME1", e.varos);
        beteg.setValue(u"CIME2", e.cim);
        beteg.setValue(u"SZULH", e.szulh);
        const QString digits = dateDigits(e.szuli);
        // Only a full date of eight digits is stored: a partly typed mask such as "2001.05." gives
        // six digits and stores null.
        beteg.setValue(u"SZULI", digits.size() == 8 ? QVariant(digits) : QVariant());
        beteg.post();
        return SaveResult::Saved;
    } catch (const std::exception&) {
        // The table is cancelled only when the failure came after edit or append had taken it out
        // of Browse.
        if (beteg.state() != dbf::Table::State::Browse)
            beteg.cancel();
        return SaveResult::Failed;
    }
}

} // namespace masterdata::patients
