#pragma once

#include <QString>
#include <vector>

// The family of lookup grid frames: which table each shows, its columns, the tag a title click makes
// active, and how its search behaves. Windows pick a member by kind.
namespace masterdata {

enum class FrameKind { Apol, Orvos, Beteg, Telep, Bno, Lap, Marad };

struct FrameColumn {
    QString field; // dBase field; for a lookup column the name of the computed value ("bnev")
    QString title;
    QString tag; // made active by a title click; empty: the column has no tag
    bool lookup = false;
};

struct FrameDef {
    FrameKind kind;
    QString className; // "TBetegkep"
    QString table;     // the shared table's base name in the Data directory
    QString gridName;  // object name of the grid
    QString hint;
    std::vector<FrameColumn> columns;
    QString entryTag;         // made active on entering; empty: the frame has no search
    bool keyUpToo = false;    // the key-down rule runs on key-up as well
    bool sheetRules = false;  // the sheet list: a space is no text, empty table warns, year-bound memory
    bool yellowTitles = true; // bold yellow titles; the sheet list keeps the default style

    bool searchable() const { return !entryTag.isEmpty(); }
};

const FrameDef& frameDef(FrameKind kind);

} // namespace masterdata
