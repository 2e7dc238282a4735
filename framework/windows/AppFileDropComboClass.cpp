#include "framework/windows/AppFileDropComboClass.h"

#include <QFocusEvent>
#include <QLineEdit>

namespace zarn {

namespace {

// The entry passes every event on, except that receiving the cursor leaves
// the text unselected with the cursor at its end.
class Entry final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        deselect();
    }
};

} // namespace

AppFileDropComboClass::AppFileDropComboClass(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setLineEdit(new Entry(this));
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // Return accepts the text as typed: the combo's own handling would look
    // it up in the list and replace it by an item's spelling.
    disconnect(lineEdit(), &QLineEdit::returnPressed, this, nullptr);
}

void AppFileDropComboClass::setMaxLength(int length)
{
    lineEdit()->setMaxLength(length);
}

} // namespace zarn
