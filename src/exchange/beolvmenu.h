#pragma once

#include <QString>
#include <functional>

struct Context;
class QMainWindow;

// The "Floppy beolvasása RUK-től" menu's three imports with their progress in the main window's status
// bar (`status` writes panel 0; a progress bar appears beside the panels while rows are read).
namespace beolv {

using StatusWriter = std::function<void(const QString&)>;

void elszamoltLapok(Context& ctx, QMainWindow* window, const StatusWriter& status);
void szerzodesek(Context& ctx, QMainWindow* window, const StatusWriter& status);
void teljesAdatallomany(Context& ctx, QMainWindow* window, const StatusWriter& status);

} // namespace beolv
