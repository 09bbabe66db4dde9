#pragma once

#include <QString>
#include <functional>

struct Context;
class QMainWindow;

// The Szervíz menu's "Mentés" and "Visszatöltés": the backup and the restore with their progress in the
// main window's status bar (`status` writes panel 0; a progress bar appears beside the panels).
namespace backup {

using StatusWriter = std::function<void(const QString&)>;

void mentes(Context& ctx, QMainWindow* window, const StatusWriter& status);
void visszatoltes(Context& ctx, QMainWindow* window, const StatusWriter& status);
// The question at the end of the run when the copy to a chosen folder is due (backup::exitQuestion).
void kilepesKerdes(Context& ctx, QMainWindow* window, const StatusWriter& status);

} // namespace backup
