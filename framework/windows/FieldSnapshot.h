#pragma once

#include <vector>

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace zarn {

// The values of a window's entries, choices and boxes at one moment, to tell
// later whether the user changed any of them (typed, picked or ticked, or
// filled through a look-up). Lists, tabs and scroll bars only show or move,
// so they are not taken; neither is a read-only text editor.
class FieldSnapshot {
public:
    // Takes the values of the fields inside `root`.
    void take(const QWidget* root);
    // Whether a field taken holds another value now; fields made since or
    // gone are not counted.
    bool changed() const;

private:
    struct Taken {
        QPointer<QWidget> field;
        QVariant value;
    };
    std::vector<Taken> m_taken;
};

} // namespace zarn
