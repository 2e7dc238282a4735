#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

namespace zarn {

// An entry that opens its chooser when the user moves into it (Tab,
// Shift+Tab, a click, its shortcut): an account field its account picker, a
// notes field the long-text editor. When the chooser answers true (an
// account was chosen, the text taken back) the focus moves on in the
// direction the user was going; when it answers false the focus stays, so an
// account label can still be typed. Focus the program sets (after a refused
// check, or coming back from the chooser) opens nothing, and a disabled entry
// opens nothing.
//
//     OpenOnEntry::install(m_bank, [this] { return chooseAccount(true); });
class OpenOnEntry final : public QObject {
    Q_OBJECT

public:
    static OpenOnEntry* install(QWidget* entry, std::function<bool()> open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OpenOnEntry(QWidget* entry, std::function<bool()> open);
    void run(bool backwards);

    QPointer<QWidget> m_entry;
    std::function<bool()> m_open;
    bool m_opening = false;
};

} // namespace zarn
