#pragma once

struct Context;

namespace backup {

// The generation at the end of the run, after the main window has closed and the tables with it: a small
// window with a progress bar stays while it is written, then the process may end. A failure is told
// unless `quiet` (the session is ending and nobody is there to answer).
void generationAtExit(const Context& ctx, bool quiet);

} // namespace backup
