#pragma once

struct Context;

namespace beolv {

class Host;

// "Szerződések beolvasása RUK-től": the fund's contract files (As, Ar, Ad, At and, when present, Pa +
// provider code) replace SZERZ, TERULET, SZOLGSZ, THELY and PART. Every file is opened and checked
// first; then all of them replace the tables as one unit and the indexes are rebuilt.
void SzerzdsekbeolvassaRUKtl(Context& ctx, Host& host);

} // namespace beolv
