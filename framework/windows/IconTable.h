#pragma once

#include <QIcon>
#include <QString>

namespace zarn {

// The icon of a picture named by a window ("~icon_save_u.ico",
// "~small_copy.ico", "~tagon.ico"): a freedesktop theme icon, Adwaita where
// the desktop's theme lacks it. The pressed ("_d") and normal ("_u") forms
// and the small forms of one picture share an icon. A name without a picture
// answers a null icon, and the control shows none.
QIcon iconFor(const QString& pictureName);

// The theme icon name behind a picture name; empty when it has none.
QString themeIconName(const QString& pictureName);

} // namespace zarn
