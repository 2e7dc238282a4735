#pragma once

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/GlobalMacro.h"
#include "dictionary/tables/Macro.h"
#include "framework/windows/AppFormManager.h"

class QLineEdit;
class QPushButton;

namespace zarn {

// What the two macro forms share: the entries "Macro Code" (6 characters)
// and "Text" (255), Save and Cancel. The request comes in the context's
// GlobalRequest (insert, change or view); viewing answers cancelled.
class MacroForm : public AppFormManager {
    Q_OBJECT

public:
    QLineEdit* codeEntry() const { return m_code; }
    QLineEdit* textEntry() const { return m_text; }
    QPushButton* saveButton() const { return m_save; }

protected:
    MacroForm(const QString& procedure, const QString& title, ThreadContext& ctx, QWidget* parent);
    // The entries' values checked before the form writes; false keeps it open.
    virtual bool checkCode() = 0;
    void showFields(const QString& code, const QString& text);
    QString code() const;
    QString text() const;

private:
    void takeSave();

    QLineEdit* m_code;
    QLineEdit* m_text;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

// "Update Matter Macro": a macro of one matter. A code the matter already
// has is refused; a code of a global macro is accepted only once the user
// agrees that the matter's macro hides the global one for this matter.
class UpdateMacro final : public MacroForm {
    Q_OBJECT

public:
    // A new macro belongs to jobCode.
    UpdateMacro(ThreadContext& ctx, int32_t jobCode, const Macro& record, QWidget* parent = nullptr);
    ~UpdateMacro() override;

    Level Init() override;
    const Macro& record() const { return m_record; }

protected:
    bool checkCode() override;
    Status collectChanges(ChangeSet& changes) override;
    void changesSaved(ChangeSet& changes) override;

private:
    int32_t m_jobCode;
    Macro m_record;
    ChangeSet::Ref m_ref;
};

// "Update Global Macros": a macro of the whole practice; a code already
// defined is refused.
class UpdateGlobalMacro final : public MacroForm {
    Q_OBJECT

public:
    UpdateGlobalMacro(ThreadContext& ctx, const GlobalMacro& record, QWidget* parent = nullptr);
    ~UpdateGlobalMacro() override;

    Level Init() override;
    const GlobalMacro& record() const { return m_record; }

protected:
    bool checkCode() override;
    Status collectChanges(ChangeSet& changes) override;
    void changesSaved(ChangeSet& changes) override;

private:
    GlobalMacro m_record;
    ChangeSet::Ref m_ref;
};

} // namespace zarn
