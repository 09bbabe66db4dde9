/*
 * Decides from the dispatch state text and the period strings whether a sheet may be corrected;
 * the age limit is derived from today's date.
 */
#include "sheetregister/modositas.h"

#include "common/kozos.h"

namespace modositas {

QString korrekciosHatar(const QDate& today) {
    // Today 2011-03-15 minus five months gives "2010.10"; 2010-06-01 minus four months gives
    // "2010.02".
    const int months = today < QDate(2011, 1, 1) ? 4 : 5;
    return today.addMonths(-months).toString(QStringLiteral("yyyy.MM"));
}

std::optional<QString> tiltas(const QString& elkuldve, const QString& idoszak, const QString& id, const QDate& today) {
    const QString e = elkuldve.trimmed();
    const bool ures = kozos::ures(e);
    const bool yy = e == QLatin1String("YY");
    const auto tulKoran = [&]() -> std::optional<QString> {
        if (idoszak >= korrekciosHatar(today))
            return std::nullopt;
        return QString::fromUtf8("Korrekciós időn kívül! Nem javítható!");
    };
    // The tests run in order and the first that fits decides, so an unsent sheet of the current
    // period is admitted before any other check.
    if (ures && idoszak == id)
        return std::nullopt;
    if (e == QLatin1String("xxxx.xx"))
        return QString::fromUtf8("RUK-től visszakapott adat! Nem javítható!");
    if (!ures && e == id)
        return tulKoran();
    if (!ures && !yy && idoszak == id) // sent with the dispatch of another period
        return tulKoran();
    if (yy && idoszak == id)
        return std::nullopt;
    return QString::fromUtf8("Nem az elszámolási időszak lapja! Nem javítható!");
}

} // namespace modositas
