#pragma once

#include <QString>

namespace dbf {
class Table;
}

// Saving and deleting remainders (MARADV): one amount in forints per accounting period.
namespace maradvany {

enum class Outcome {
    Stay,     // refused or failed: the entry panel stays open with the amount focused
    Saved,    // posted
    Declined, // the clerk answered Nem to saving
};

// "Kész" of the entry panel: checks the period `mido` and the amount `mft`, asks, and posts the row (the
// current one when `modify`, a new one otherwise, refused when the period already has a remainder).
// `intkod` is the provider's code. Every message goes through the message interface.
Outcome kesz(dbf::Table& maradv, const QString& intkod, bool modify, const QString& mido, const QString& mft);

// "Törlés": asks, then deletes the current row and packs the table. Nothing happens on an empty table.
// True when a row was deleted.
bool torol(dbf::Table& maradv);

} // namespace maradvany
