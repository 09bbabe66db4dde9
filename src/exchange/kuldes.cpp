#include "exchange/kuldes.h"

// Placeholder body until the dispatch is built.
namespace kuldes {

bool kuldClick(Context&, QWidget*) {
    return false;
}

} // namespace kuldes
