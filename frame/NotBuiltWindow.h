#pragma once

#include "framework/windows/AppWindowManager.h"

namespace zarn {

// Stands in for a window of the program that is not built yet: it opens
// where the real one would, under its name, says so and closes like any
// other window, so no menu item is silently dead.
class NotBuiltWindow final : public AppWindowManager {
    Q_OBJECT

public:
    // procedure: the window's procedure ("EditMatters"); title: the name it
    // registers and shows under ("Matters").
    NotBuiltWindow(const QString& procedure, const QString& title, QWidget* parent = nullptr);
};

} // namespace zarn
