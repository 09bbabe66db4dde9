#pragma once

struct Context;

namespace beolv {

class Host;

// "Elszámolt lapok beolvasása RUK-től": the fund's accounted results for the current period. The files
// Ma, Mb, Mc and Ruk + provider code are copied into TEMP and checked whole (readable, fields, every row
// of the current period) before anything changes; then the visit rows get the period the fund accounted
// them in, the period's sheets their payment state and the close record the base fee and advance, all
// in one transaction. The copies are removed however the reading ends.
void ElszmolsilapokbeolvassaRUKtl(Context& ctx, Host& host);

} // namespace beolv
