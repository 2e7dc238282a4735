#pragma once

#include <QComboBox>

namespace zarn {

// The program's lookup drop-combo: an editable combo whose entry takes any
// text and leaves the list alone. Typed text is neither completed from the
// list, nor looked up in it when Return accepts it, nor added to it; and the
// entry's text is not selected when the control receives the cursor, so a
// user tabbing through a form does not overwrite a value by mistake.
//
//     auto* combo = new AppFileDropComboClass(form);
//     combo->addItems(lookupValues);
//     combo->setCurrentText(record.Court);
//     ...
//     record.Court = combo->currentText();
class AppFileDropComboClass : public QComboBox {
    Q_OBJECT

public:
    explicit AppFileDropComboClass(QWidget* parent = nullptr);
    // The longest text the entry takes.
    void setMaxLength(int length);
};

} // namespace zarn
