#pragma once

#include <QPoint>
#include <QString>

namespace zarn {

// The dynamic property that marks an entry whose input is upper case: text
// pasted into it through the menu below is upper-cased.
inline constexpr const char* kUpperCaseEntry = "zarnUpperCase";

// The right-click menu of the entry, spin or combo control that has the
// focus: Copy, Cut and Paste, then the window's own items ("|" between items,
// "-" a separator, a leading "~" a disabled item). The mouse must be over the
// control.
//
// Answers -1 when no control has the focus, the mouse is not over it, there
// is nothing to offer or the menu was cancelled; 0 when the focused control
// is no entry (nothing shown) and when Copy, Cut or Paste was done; n when
// the window's own item n was chosen. Copy and Cut are never offered on a
// password entry, and Cut and Paste not on a read-only one.
int ShowCopyPastePopup(const QString& extraItems, const QPoint& globalMouse);
// The same at the mouse's position.
int ShowCopyPastePopup(const QString& extraItems = {});

} // namespace zarn
