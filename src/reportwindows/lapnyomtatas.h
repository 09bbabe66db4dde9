#pragma once

class QWidget;
struct Context;

// The printing of the marked sheets from the sheets window's printing mode: one page per marked sheet,
// then every mark is cleared. True when marks were cleared (the sheets window reloads its grid).
namespace lapnyomtatas {

bool nyomtatClick(Context& ctx, QWidget* lapok);

} // namespace lapnyomtatas
