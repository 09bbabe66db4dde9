#pragma once

#include <QString>

class QWidget;
struct Context;

// The e-report window `Tszweb`: the county fund's e-report page, `kind` "E" the live one.
namespace szweb {

void megnyit(Context& ctx, QWidget* parent, const QString& kind);

} // namespace szweb
