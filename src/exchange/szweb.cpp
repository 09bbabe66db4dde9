#include "exchange/szweb.h"

// Placeholder body until the e-report page is built.
namespace szweb {

void megnyit(Context&, QWidget*, const QString&) {}

} // namespace szweb
