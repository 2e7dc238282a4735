#pragma once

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
};

} // namespace zarn
