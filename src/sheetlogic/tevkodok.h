#pragma once

#include <QString>
#include <QStringList>

// The activity codes a sheet may name, by period: one list before 2009.09 and one from then on.
namespace tevkodok {

// The codes of the period's list, in list order ("1", "2", "3a", ...).
const QStringList& kodok(const QString& period);

bool listan(const QString& code, const QString& period);

} // namespace tevkodok
