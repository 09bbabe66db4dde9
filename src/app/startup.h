#pragma once

#include <QString>
#include <functional>
#include <memory>

struct Context;
class DataLock;
class Tfokep;
class QWidget;
namespace sql {
class Database;
}

// The start-up sequence the main window runs once, in its fixed order.
namespace startup {

struct Hooks {
    std::function<bool(Context&)> login;  // false: the program ends
    std::function<bool(Context&)> period; // false: the program ends
    // Told the name of every step (before the login and after the period) as it ends, for timing the
    // start; may be empty.
    std::function<void(const char* step)> stepDone;
};

// The real dialogs, parented to `parent`.
Hooks dialogs(QWidget* parent);

enum class Result { Run, Quit };

// The lock that keeps a second program off the Data directory for the whole run, taken before the
// login; nullptr after its message when another program holds it or it cannot be taken.
std::unique_ptr<DataLock> lockDataDirectory(const QString& dataDirectory);

// Runs every step, after finishing or undoing any upgrade a crash interrupted; a step that fails shows its message and
// skips the rest (the main window opens all the same), except the login, the period and the contract check, whose
// failure ends the program.
Result run(Tfokep& window, Context& ctx, const Hooks& hooks);

// Makes LISTA, KULD, DATA, TEMP under the working directory and MENT under the Data directory, then sets
// the paths in the context. Throws std::runtime_error with "Nem lehet a … könyvtárat létrehozni".
void workingDirectories(Context& ctx, const QString& dataDirectory);

// Removes the folders a full-dataset import or a restore from an archive left in `temp` when it was
// killed (TEMP/teljes-XXXXXX, TEMP/visszatoltes-XXXXXX); other files and folders there stay.
void removeTempLeftovers(const QString& temp);

// Removes one row of every group of patients with the same TAJ, sex and birth date, then packs BETEG.
void duplicatePatients(sql::Database& db);

// The terminate handler: an exception nobody caught (out of memory on any thread, most likely) ends the
// program with one Hungarian message and exit code 3 instead of an abort.
[[noreturn]] void lastResort();

// The base fee of the current period (run at start-up and after every period change).
void figures(Context& ctx);

} // namespace startup
