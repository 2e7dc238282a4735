#pragma once

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/TextNote.h"
#include "framework/windows/AppFormManager.h"

class QLineEdit;
class QPushButton;

namespace zarn {

// The form "Predictive Text" for one standard phrase. The request comes in
// the context's GlobalRequest (insert, change or view); a phrase that another
// one already holds, letter case aside, is refused by the phrase key and the
// form stays open. Viewing answers cancelled, Save or not.
class UpdatePredictiveText final : public AppFormManager {
    Q_OBJECT

public:
    UpdatePredictiveText(ThreadContext& ctx, const TextNote& record, QWidget* parent = nullptr);
    ~UpdatePredictiveText() override;

    Level Init() override;

    // The phrase as saved, with its number, once the form has completed.
    const TextNote& record() const { return m_record; }
    QLineEdit* textEntry() const { return m_text; }
    QPushButton* saveButton() const { return m_save; }

protected:
    Status collectChanges(ChangeSet& changes) override;
    void changesSaved(ChangeSet& changes) override;

private:
    void takeSave();

    TextNote m_record;
    ChangeSet::Ref m_ref;
    QLineEdit* m_text;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

} // namespace zarn
