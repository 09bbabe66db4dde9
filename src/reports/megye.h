#pragma once

#include <QString>
#include <QVariant>

// County names of the report headers, by the provider's county code.
namespace megye {

// The county name of a code 1..20 without its number ("7", "07", 7 or 7.0 give "GYŐR-MOSON-SOPRON
// VÁRMEGYE"); an empty text for any other code, so that a wrong code in the provider record prints no name rather than
// a wrong one.
QString nev(const QVariant& code);

} // namespace megye
