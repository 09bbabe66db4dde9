/*
 * Binds blank texts as SQL null and trimmed texts otherwise, and shows the shared failure message.
 */
#include "sqlhelp.h"

#include "common/kozos.h"
#include "common/messages.h"

namespace sqlhelp {

QVariant text(const QString& value) {
    return kozos::ures(value) ? QVariant() : QVariant(value.trimmed());
}

void hibaUzenet() {
    ui::error(QStringLiteral("Hiba a lefutásban!"));
}

} // namespace sqlhelp
