#pragma once

#include "reports/printing/preview.h"

class QWidget;
struct Context;

// The printing of the marked sheets from the sheets window's printing mode: one page per marked sheet,
// then every mark is cleared. True when marks were cleared (the sheets window reloads its grid).
namespace lapnyomtatas {

bool nyomtatClick(Context& ctx, QWidget* lapok);

// The same with preview options of the caller's (tests answer the PDF save with a path of their own).
bool nyomtat(Context& ctx, QWidget* lapok, band::PreviewOptions options);

} // namespace lapnyomtatas
