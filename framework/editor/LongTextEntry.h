#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

class QWidget;

namespace zarn {

// Opens the long-text editor when the user enters a text field, by Tab,
// Shift+Tab or a click; the program putting the focus there (a new record,
// a refused save) opens nothing. The handler runs once the focus has
// settled, told which control the user came from (null when not known).
//
//     LongTextEntry::attach(m_text, [this](QWidget* from) { editText(from); });
class LongTextEntry final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(QWidget* cameFrom)>;
    static LongTextEntry* attach(QWidget* field, Handler onEnter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LongTextEntry(QWidget* field, Handler onEnter);

    QPointer<QWidget> m_field;
    QPointer<QWidget> m_lastElsewhere; // the focus before it came to the field
    Handler m_onEnter;
    bool m_running = false;
};

} // namespace zarn
