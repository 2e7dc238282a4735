#pragma once

#include <QString>

namespace zarn {

// A part of a window that follows the window's life: its security object,
// its graphic buttons. The window manager hands each registered component
// the events below (AppWindowManager::AddItem).
class WindowComponent {
public:
    enum class Event {
        OpenWindow,    // the window has just opened
        GainFocus,     // the window became the active one
        RefreshLayout, // redisplay: after opening, when brought forward, after a preview
    };

    virtual ~WindowComponent() = default;

    virtual void TakeEvent(Event e) = 0;
    // The window reloads its data (force: even when nothing seems changed).
    virtual void Reset(bool force) {}
    // The window is closing.
    virtual void Kill() {}
    // Typed work the part holds that closing the window would ask about
    // ("unsaved entry"); blank when there is none.
    virtual QString unsavedWork() const { return {}; }
    // The window is asked to close: a part holding typed work asks its own
    // question; false keeps the window open.
    virtual bool TakeCloseRequest() { return true; }
};

} // namespace zarn
