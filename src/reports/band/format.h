#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

// Value texts as the printed reports show them, fixed to the Hungarian conventions whatever the
// machine's locale: decimal comma, thousands grouped by a no-break space, dates "YYYY.MM.DD".
namespace band::format {

// The thousands separator of every grouped number (the Hungarian locale's no-break space).
inline constexpr QChar kGroupSeparator{0x00A0};

// A field value as a label prints it: NULL (or an invalid variant) as "", dates "YYYY.MM.DD", date-times
// "YYYY.MM.DD HH:MM:SS", whole numbers plainly, other numbers with a decimal comma and no grouping
// (at most 15 significant digits), texts as they are.
QString text(const QVariant& value);

// A number in a Delphi Format pattern "%w.dT" with literal text around it allowed ("%8.1n   Ft"):
// T is n (grouped, d decimals, 2 when omitted), f (not grouped, d decimals, 2 when omitted) or d (whole
// number; d is the least number of digits). w pads on the left with blanks, or on the right after a
// "-" flag ("%-6.0n"); a longer text is never cut. "%%" is a percent sign. Rounding is half away from
// zero. Throws std::invalid_argument for a pattern it does not know.
QString delphi(const QString& def, double value);

// A number in a Delphi FormatFloat mask: "0" a digit always shown, "#" a digit shown only when
// significant, "." the decimal point, "," or a blank between digit places turns grouping on ("0,0.0",
// "# ##0"). Text before the first and after the last digit place is kept. "###" prints nothing for 0.
QString mask(const QString& mask, double value);

QString date(const QDate& date);             // "YYYY.MM.DD"; "" when invalid
QString time(const QTime& time);             // "HH:MM:SS"; "" when invalid
QString dateTime(const QDateTime& dateTime); // "YYYY.MM.DD HH:MM:SS"; "" when invalid

} // namespace band::format
