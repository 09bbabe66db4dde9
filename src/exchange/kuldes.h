#pragma once

class QWidget;
struct Context;

// The dispatch to the county fund from the sheets window's dispatch-marking mode: the marked sheets are
// written to the three dispatch files, read back, and marked as sent. True when sheets were marked as
// sent (the sheets window reloads its grid and figures).
namespace kuldes {

bool kuldClick(Context& ctx, QWidget* lapok);

} // namespace kuldes
