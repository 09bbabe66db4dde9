#pragma once

#include <QString>

namespace sql {
class Database;
}

// What the main window keeps for the whole run: the database with its open tables, the working
// directories, the current accounting period with its boundaries and flags, and the contract figures.
// Windows and logic receive it by reference; it holds no widgets.
struct Context {
    sql::Database* db = nullptr;

    QString gdir;    // working directory at start-up
    QString kadat;   // gdir/DATA
    QString ktemp;   // gdir/TEMP
    QString klista;  // gdir/LISTA
    QString kkuld;   // gdir/KULD/ (with the closing separator)
    QString mentdir; // the Data directory/MENT
    // How gdir, the home, was chosen: --home, the program's own directory or the user's data folder.
    QString homeSource;

    QString mIdoszak;           // the current period "YYYY.MM" (what the main window's ID label shows)
    bool idobe = false;         // the period dialog runs from the menu, not at start-up
    bool zarnez = false;        // the current period is a closed one
    bool jels2 = false;         // the password dialog serves a password change
    bool changeMode = false;    // program-wide password change mode
    QString IDOSZAK1, IDOSZAK2; // first and last day "YYYY.MM.DD"
    QString IDOSZL1, IDOSZL2;   // the same day first "DD.MM.YYYY"

    QString v_finkod; // financing code of the latest contract period
    QString v_datum;  // its start date "YYYY.MM.DD"
    int alapert = 0;  // base fee of one visit in the current period (Ft)
    qint64 ellsz = 910000000;
    QString providerLine; // status panel 1
};
