#include "sheetwindows/lapmuvelet.h"

// Placeholder bodies until the commands are built.
namespace lapmuvelet {

bool Mdosts1Click(Context&, QWidget*, uint32_t) {
    return false;
}
bool Megtekints1Click(Context&, QWidget*, uint32_t) {
    return false;
}
bool Trls1Click(Context&, QWidget*, uint32_t) {
    return false;
}
bool talakt1Click(Context&, QWidget*, uint32_t) {
    return false;
}
bool Lezrs1Click(Context&, QWidget*, uint32_t) {
    return false;
}
bool Kvetkezrszszmla1Click(Context&, QWidget*) {
    return false;
}
bool Rszszmlafelolds1Click(Context&, QWidget*) {
    return false;
}

} // namespace lapmuvelet
