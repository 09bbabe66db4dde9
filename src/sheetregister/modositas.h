#pragma once

#include <QDate>
#include <QString>
#include <optional>

// Whether a recorded sheet may be opened for correction, from its dispatch state and its age.
namespace modositas {

// The oldest period a sent sheet may still be corrected or cancelled in: today's month minus five months
// (four before 2011), "YYYY.MM".
QString korrekciosHatar(const QDate& today);

// The refusal for modifying a sheet with dispatch state `elkuldve` and period `idoszak` while `id` is the
// current period; nothing when the modification is admitted.
std::optional<QString> tiltas(const QString& elkuldve, const QString& idoszak, const QString& id, const QDate& today);

} // namespace modositas
