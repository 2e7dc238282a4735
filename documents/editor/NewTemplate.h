#pragma once

#include "framework/windows/AppFormManager.h"

class QLineEdit;
class QPushButton;

namespace zarn {

// "New Template": a name for a new template in the templates folder, empty
// or copied from a base template. Whoever runs it opens the editor on the
// template made once the form has closed (see RunLetterNewTemplate).
class LetterNewTemplate final : public AppFormManager {
    Q_OBJECT
public:
    LetterNewTemplate(ThreadContext& ctx, QString folder, QString baseTemplate, QWidget* parent = nullptr);
    ~LetterNewTemplate() override;

    // The template made (after a completed run).
    const QString& created() const { return m_created; }
    QLineEdit* nameEntry() const { return m_name; }
    QPushButton* saveButton() const { return m_save; }

private:
    void save();

    QString m_folder;
    QString m_base;
    QString m_created;
    QLineEdit* m_name;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

} // namespace zarn
