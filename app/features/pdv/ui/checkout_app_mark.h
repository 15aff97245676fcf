#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

namespace pellacorda {

// The box every delivery-app mark is drawn in; icons keep its proportions at any size.
inline constexpr QSize checkoutAppMarkBox{26, 20};

// A small flat mark of the delivery app with this id, in the marketplace's colour; an app that is
// not built in gets a generic delivery scooter. Never a copy of the marketplace's own logo.
QIcon checkoutAppMark(const QString &appId);

} // namespace pellacorda
