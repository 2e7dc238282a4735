#pragma once

#include <memory>
#include <vector>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Fields.h"
#include "documents/editor/TemplateEditing.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/automation/Automation.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTemporaryDir;
class QTreeWidget;
class QTreeWidgetItem;

namespace zarn {

class DocumentGeneratorClass;

// The template editor: the field catalogue, grouped and filtered by category,
// beside the template open in the word processor's own window. Buttons and the
// row menu type tokens at the word processor's cursor; "Explain Template"
// makes a copy of the template with each token's explanation in its place;
// "Edit Fields" maintains the catalogue. Closing saves the template.
//
// The window runs in the signed-on program with its user's rights; the word
// processor runs an office of its own, with a window when there is a display.
class LettersTemplateEditor final : public AppWindowManager {
    Q_OBJECT
public:
    LettersTemplateEditor(QString templateFile, bool create, QWidget* parent = nullptr);
    ~LettersTemplateEditor() override;

    Level Init() override;
    void Kill() override;

    // Starts the word processor on the template (the window's open event).
    // A template to create that is there already is not created over: the
    // user is asked whether to edit it as it is. A template another office
    // has open is opened read-only, and the user told so.
    void startWordProcessor();
    // The template is opened read-only: nothing is saved to it.
    bool readOnly() const { return m_readOnly; }

    // The name of the highlighted field (blank without one).
    QString currentFieldName() const;
    // Types the text at the cursor; blank texts send nothing.
    void sendText(const QString& text);
    void insertToken(TokenKind kind);
    void insertWithFormatting();
    void insertAddress(int layout);
    void insertMulti(int item);
    // Saves the template and writes its explanation beside a copy; answers
    // the explained file (empty when it failed).
    QString explainTemplate();
    // Insertion mode (true) or field maintenance.
    void setInsertionMode(bool insertion);
    void editField(Request request);
    void reload();

    QComboBox* categoryChoice() const { return m_category; }
    QTreeWidget* fieldList() const { return m_list; }
    QPushButton* button(const QString& caption) const;
    automation::Object* control() const { return m_word.get(); }
    DocumentGeneratorClass* generator() const { return m_generator.get(); }
    const QString& templateFile() const { return m_file; }
    // The texts sent to the word processor, for the window's own record.
    const QStringList& sent() const { return m_sent; }

protected:
    void RefreshLayout() override;
    bool TakeCloseEvent() override;

private:
    void showRowMenu(const QPoint& at);
    void showMultiMenu(QPushButton* under);
    void showAddressMenu(QPushButton* under);
    // Saves the template (unless read-only) and closes it. A failed save is
    // told; with `mayKeep` the user may keep the editor open with the changes
    // (false: the close is refused), try again, or close without them.
    bool closeDocument(bool mayKeep);
    // Calls a member of the word processor; false, with the reason in `why`,
    // when the call failed or the control reported a failure of it.
    bool callWord(const QString& member, const QList<automation::Value>& args, QString* why,
                  automation::CallResult* answer = nullptr);
    // Saves the template; false with the reason when it was not saved. After
    // a failed save it first makes sure the editor still holds the template:
    // one another editor opened or saved meanwhile is not saved over.
    bool saveTemplate(QString* why);
    // Says that another editor has the template, so nothing was saved to it.
    QString takenText() const;
    // What is lost when the office stopped under a save.
    QString lostText() const;
    // Starts another office on the template as it was last saved.
    void reopenAfterLostOffice();
    // Opens the template; one locked by an editor's office that has ended is
    // opened for editing when the user agrees.
    bool openTemplate();
    // Why the template is read-only, with what to do.
    QString readOnlyText() const;
    // Makes the new template's file, refusing one that is there already.
    bool reserveNewTemplate();

    QString m_file;
    bool m_create;
    std::unique_ptr<automation::Object> m_word;
    std::unique_ptr<DocumentGeneratorClass> m_generator;
    std::unique_ptr<QTemporaryDir> m_explained;
    std::vector<Fields> m_fields;
    QStringList m_sent;
    bool m_documentOpen = false;
    bool m_readOnly = false;
    bool m_officeLost = false;     // the office ended under the last save
    TemplateHold m_hold;           // the template as opened or last saved, with its lock
    bool m_saveFailed = false;     // the last save failed: the hold is checked first
    Retake m_taken = Retake::Held; // OpenElsewhere or Changed: another editor has it
    bool m_insertion = true;
    QComboBox* m_category;
    QTreeWidget* m_list;
    QLabel* m_waiting;
    std::vector<QPushButton*> m_insertButtons;
    std::vector<QPushButton*> m_fieldButtons;
    QPushButton* m_close;
};

// Opens the template editor on a template of the signed-on program (create:
// a new, empty template is made under that name first).
StartResult LaunchTemplateEditor(const QString& templateFile, bool create);

} // namespace zarn
