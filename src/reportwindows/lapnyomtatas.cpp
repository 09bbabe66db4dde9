#include "reportwindows/lapnyomtatas.h"

// Placeholder body until the sheet form is built.
namespace lapnyomtatas {

bool nyomtatClick(Context&, QWidget*) {
    return false;
}

} // namespace lapnyomtatas
