#pragma once

#include <vector>

#include <QString>

#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

// A window the frame's menus start by its procedure's name.
struct FrameWindow {
    const char* procedure; // the name it is started by
    const char* title;     // the name it registers and shows under
};

// Every window the frame and its start window start by name.
const std::vector<FrameWindow>& frameWindows();

// The title of a window by its procedure's name; the name itself for a
// window the program does not know.
QString windowTitleOf(const QString& procedure);

// Registers a "not built yet" window under every name of frameWindows() that
// has no procedure yet, and makes any other name nobody registered open one
// under its title. Done after the program has registered its windows.
void registerNotBuiltWindows(ThreadManagerClass& tm);

// The frame's entry for the list windows that take parameters: "Income",
// "Expense", "Invoice" and "Day Book" in any letter case. Any other name is
// reported ("Unknown proc ") and answers Unknown.
StartResult StartProcedureByName(const QString& name);

} // namespace zarn
