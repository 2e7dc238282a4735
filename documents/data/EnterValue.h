#pragma once

#include <optional>

#include <QString>

#include "framework/windows/AppFormManager.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zarn {

// The window "Enter value" that a template's PromptForEntry opens while a
// document is generated: the description above one input control, chosen by
// the kind (1 an entry field, 2 a spin box, 3 a combo box, 4 a text box; any
// other kind shows none), and the picture the value is shown and read by.
// The value is at most 1000 characters; Save answers it, Cancel or closing
// answers an empty text. Nothing is written.
class EnterValue final : public AppFormManager {
    Q_OBJECT

public:
    static constexpr int kValueSize = 1000;

    EnterValue(ThreadContext& ctx, int kind, const QString& picture, const QString& description,
               QWidget* parent = nullptr);
    ~EnterValue() override;

    // The value as saved; meaningful after a completed run.
    QString value() const { return m_value; }

    QLabel* description() const { return m_description; }
    QLineEdit* entry() const { return m_entry; }
    QDoubleSpinBox* spin() const { return m_spin; }
    QComboBox* combo() const { return m_combo; }
    QPlainTextEdit* textBox() const { return m_text; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    Status validateFields() override;

private:
    // The text of the control in use, read and shown again by the picture.
    std::optional<QString> pictured(const QString& typed) const;

    int m_kind;
    QString m_picture;
    QString m_value;
    QLabel* m_description;
    QLineEdit* m_entry;
    QDoubleSpinBox* m_spin;
    QComboBox* m_combo;
    QPlainTextEdit* m_text;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

// Runs "Enter value" on ctx over the active window: the value saved, or an
// empty text when cancelled.
QString enterValue(ThreadContext& ctx, int kind, const QString& picture, const QString& description,
                   QWidget* parent = nullptr);

} // namespace zarn
