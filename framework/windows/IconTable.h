#pragma once

#include <QIcon>
#include <QString>

namespace zarn {

// How a picture is drawn: at rest, highlighted (the mouse is over its button,
// or the button is the active one) or pressed.
enum class IconLook { Normal, Highlighted, Pressed };

// The icon of a picture named by a window ("~icon_save_u.ico",
// "~small_copy.ico", "~tagon.ico"): a freedesktop theme icon, Adwaita where
// the desktop's theme lacks it, at rest. The "_d" and "_u" forms and the
// small forms of one picture share it: menus and lists show the picture. A
// name without a picture answers a null icon, and the control shows none.
QIcon iconFor(const QString& pictureName);
// The picture in a look: highlighted and pressed are drawn on a backdrop of
// the palette's highlight colour, so that a graphic button's three states
// stand apart.
QIcon iconFor(const QString& pictureName, IconLook look);
// The look a graphic button gives a picture by its name: Highlighted for a
// "_d" form, otherwise Normal.
IconLook lookOf(const QString& pictureName);

// The program's own icon ("~zarn.ico"): what the frame and every window
// without an icon of its own carry in the title bar.
QIcon programIcon();

// The theme icon name behind a picture name; empty when it has none.
QString themeIconName(const QString& pictureName);

} // namespace zarn
