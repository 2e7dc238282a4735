#pragma once

#include <initializer_list>
#include <utility>

#include <QAbstractButton>
#include <QString>

#include "framework/windows/AppWindowManager.h"
#include "framework/windows/GraphicButtonClass.h"

namespace zarn {

// Gives each button its picture pair "~icon_<stem>_u.ico" / "~icon_<stem>_d.ico".
inline void addPictures(GraphicButtonClass& buttons,
                        std::initializer_list<std::pair<QAbstractButton*, const char*>> stems)
{
    for (const auto& [button, stem] : stems) {
        const QString name = QStringLiteral("~icon_") + QLatin1String(stem);
        buttons.AddButton(button,
                          {.normal = name + QStringLiteral("_u.ico"), .highlighted = name + QStringLiteral("_d.ico")});
    }
}

// The size a window of these opens at until the user has given it one: the
// dialog it runs in would otherwise shrink it to its least size.
inline void sizeWhenNew(AppWindowManager& window, const QSize& size)
{
    if (window.GetWindowSetting(QStringLiteral("Width")).toInt() <= 0)
        window.window()->resize(size);
}

} // namespace zarn
