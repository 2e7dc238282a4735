#pragma once

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/Lookups.h"
#include "framework/windows/AppFormManager.h"

class QLineEdit;
class QPushButton;

namespace zarn {

// "Lookup": one value of the list `type`, refused when the list already
// holds it (letter case aside). The request comes in the context's
// GlobalRequest; a new value gets the list's type.
class UpdateLookup final : public AppFormManager {
    Q_OBJECT

public:
    UpdateLookup(ThreadContext& ctx, const QString& type, const Lookups& record, QWidget* parent = nullptr);
    ~UpdateLookup() override;

    Level Init() override;

    // The record as saved once the form has completed.
    const Lookups& record() const { return m_record; }
    QLineEdit* valueEntry() const { return m_value; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    Status collectChanges(ChangeSet& changes) override;
    void changesSaved(ChangeSet& changes) override;

private:
    void takeSave();

    QString m_type;
    Lookups m_record;
    Lookups m_before;
    ChangeSet::Ref m_ref;
    QLineEdit* m_value;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

} // namespace zarn
