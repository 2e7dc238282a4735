#pragma once

#include <vector>

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/Fields.h"
#include "dictionary/tables/LabelTemplate.h"
#include "framework/windows/AppFormManager.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace zarn {

// The form "Label Template": a label template's name and text, with the
// field catalogue beside it; double-clicking a field offers "Insert", which
// puts the field's token at the cursor (or over the selection). The request
// comes in the context's GlobalRequest (insert, change, delete or view).
class UpdateLabelTemplate final : public AppFormManager {
    Q_OBJECT

public:
    static constexpr int kTemplateSize = 1000;

    UpdateLabelTemplate(ThreadContext& ctx, const LabelTemplate& record, QWidget* parent = nullptr);
    ~UpdateLabelTemplate() override;

    Level Init() override;

    // Puts "<i:name>" in the text at the cursor, replacing a selection; the
    // text is cut to kTemplateSize and the cursor left after the token.
    void insertField(const QString& name);

    const LabelTemplate& record() const { return m_record; }
    QLineEdit* nameEntry() const { return m_name; }
    QPlainTextEdit* textEntry() const { return m_text; }
    QTableWidget* fieldList() const { return m_fields; }
    QPushButton* saveButton() const { return m_save; }

protected:
    Status collectChanges(ChangeSet& changes) override;
    void changesSaved(ChangeSet& changes) override;

private:
    void takeSave();
    void loadFields();
    void offerInsert(int row);
    void locate(const QString& text);

    LabelTemplate m_record;
    LabelTemplate m_asRead;
    ChangeSet::Ref m_ref;
    std::vector<Fields> m_catalogue;
    QLineEdit* m_name;
    QPlainTextEdit* m_text;
    QLineEdit* m_locator;
    QTableWidget* m_fields;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

} // namespace zarn
