/*
 * Maps a county code, given as a number or as text, to the county name printed in report headers.
 * The twenty names are held in code order, so code n reads entry n - 1.
 */
#include "megye.h"

#include <array>

namespace megye {

QString nev(const QVariant& code) {
    static const std::array<const char*, 20> names = {"BARANYA VÁRMEGYE",
                                                      "BÁCS-KISKUN VÁRMEGYE",
                                                      "BÉKÉS VÁRMEGYE",
                                                      "BORSOD-ABAUJ-ZEMPLÉN VÁRMEGYE",
                                                      "CSONGRÁD-CSANÁD VÁRMEGYE",
                                                      "FEJÉR VÁRMEGYE",
                                                      "GYŐR-MOSON-SOPRON VÁRMEGYE",
                                                      "HAJDU-BIHAR VÁRMEGYE",
                                                      "HEVES VÁRMEGYE",
                                                      "KOMÁROM-ESZTERGOM VÁRMEGYE",
                                                      "NÓGRÁD VÁRMEGYE",
                                                      "PEST VÁRMEGYE",
                                                      "SOMOGY VÁRMEGYE",
                                                      "SZABOLCS-SZATMÁR-BEREG VÁRMEGYE",
                                                      "JÁSZ-NAGYKUN-SZOLNOK VÁRMEGYE",
                                                      "TOLNA VÁRMEGYE",
                                                      "VAS VÁRMEGYE",
                                                      "VESZPRÉM VÁRMEGYE",
                                                      "ZALA VÁRMEGYE",
                                                      "BUDAPEST"};
    // A numeric field may come as 7.0; anything but a whole 1..20 prints no name rather than a neighbour's.
    bool ok = false;
    // toString handles numbers and texts alike; trimming lets " 07 " through, and a blank or
    // non-numeric text sets ok to false.
    const double n = code.toString().trimmed().toDouble(&ok);
    // For a number outside 1..20 the test stops before int(n) is taken; 7.5 is in range but fails
    // as not whole.
    if (!ok || n < 1 || n > double(names.size()) || n != double(int(n)))
        return {};
    // Code 20 gives the last entry, BUDAPEST.
    return QString::fromUtf8(names[size_t(n) - 1]);
}

} // namespace megye
