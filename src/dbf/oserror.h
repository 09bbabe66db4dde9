#pragma once

#include <QString>
#include <sys/types.h>

namespace dbf {

// The text of an operating-system error number in Hungarian, for messages the clerk reads (the C
// library's own texts are English).
QString osErrorText(int error);

// Why a read returned `result` bytes where more were asked for: the OS error of a failed read, or, for a
// read that met the end of the file (errno is then left from some earlier call), that the file is
// shorter than it should be (cut while open, or by another program).
QString readErrorText(ssize_t result);

} // namespace dbf
