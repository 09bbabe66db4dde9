#include "megye.h"

#include <array>

namespace megye {

QString nev(const QVariant& code) {
    // The table keeps the numbered entries the fund lists; the printed name starts after the number.
    static const std::array<const char*, 20> entries = {
        "01  BARANYA VÁRMEGYE",
        "02  BÁCS-KISKUN VÁRMEGYE",
        "03  BÉKÉS VÁRMEGYE",
        "04  BORSOD-ABAUJ-ZEMPLÉN VÁRMEGYE",
        "05  CSONGRÁD-CSANÁD VÁRMEGYE",
        "06  FEJÉR VÁRMEGYE",
        "07  GYŐR-MOSON-SOPRON VÁRMEGYE",
        "08  HAJDU-BIHAR VÁRMEGYE",
        "09  HEVES VÁRMEGYE",
        "10  KOMÁROM-ESZTERGOM VÁRMEGYE",
        "11  NÓGRÁD VÁRMEGYE",
        "12  PEST VÁRMEGYE",
        "13  SOMOGY VÁRMEGYE",
        "14  SZABOLCS-SZATMÁR-BEREG VÁRMEGYE",
        "15  JÁSZ-NAGYKUN-SZOLNOK VÁRMEGYE",
        "16  TOLNA VÁRMEGYE",
        "17  VAS VÁRMEGYE",
        "18  VESZPRÉM VÁRMEGYE",
        "19  ZALA VÁRMEGYE",
        "20  BUDAPEST",
    };
    bool ok = false;
    const int n = code.toString().trimmed().toInt(&ok);
    if (!ok || n < 1 || n > int(entries.size()))
        return {};
    return QString::fromUtf8(entries[size_t(n - 1)]).mid(4, 33).trimmed();
}

} // namespace megye
