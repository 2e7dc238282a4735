#pragma once

#include <initializer_list>
#include <utility>

#include <QAbstractButton>
#include <QString>

#include "framework/windows/GraphicButtonClass.h"

namespace zarn {

// Gives each button its picture pair "~icon_<stem>_u.ico" / "~icon_<stem>_d.ico".
inline void addPictures(GraphicButtonClass& buttons,
                        std::initializer_list<std::pair<QAbstractButton*, const char*>> stems)
{
    for (const auto& [button, stem] : stems) {
        const QString name = QStringLiteral("~icon_") + QLatin1String(stem);
        buttons.AddButton(button, {.normal = name + QStringLiteral("_u.ico"), .highlighted = name + QStringLiteral("_d.ico")});
    }
}

} // namespace zarn
