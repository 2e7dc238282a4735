#pragma once

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/Emails.h"
#include "framework/windows/AppFormManager.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace zarn {

// "Update Email Template": one e-mail template (the Emails table). The body
// is edited as rich text (stored as the editor's HTML) or as plain text; only
// the tab of the current kind is shown. Merge fields come from the field
// catalogue: a right click on a field inserts its token at the caret of the
// rich-text body. The request comes in the context's GlobalRequest (insert,
// change, delete or view).
class UpdateEmail final : public AppFormManager {
    Q_OBJECT

public:
    UpdateEmail(ThreadContext& ctx, const Emails& record, QWidget* parent = nullptr);
    ~UpdateEmail() override;

    Level Init() override;

    // The body a new template starts with.
    static const QString& defaultBody();
    // Plain text as HTML: "<" and ">" escaped, each line end a "<br>".
    static QString plainTextToHtml(const QString& text);

    // Inserts the token of a field at the caret of the rich-text body:
    // kind 1 "i" (insert), 2 "e" (remove when empty), 3 "n" (remove when not empty).
    void insertField(int kind, const QString& name);

    const Emails& record() const { return m_record; }
    // The body as the form holds it now: the editor's text once it has been
    // edited, else the body as loaded or last converted.
    QString bodyText() const;
    QLineEdit* nameEntry() const { return m_name; }
    QCheckBox* useHtmlBox() const { return m_useHtml; }
    QTextEdit* htmlEditor() const { return m_html; }
    QPlainTextEdit* textEditor() const { return m_text; }
    QTabWidget* bodyTabs() const { return m_tabs; }
    QTreeWidget* fieldList() const { return m_fields; }
    QComboBox* toEntry() const { return m_to; }
    QComboBox* subjectEntry() const { return m_subject; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    Status validateFields() override;
    Status collectChanges(ChangeSet& changes) override;
    void changesSaved(ChangeSet& changes) override;

private:
    void buildToolbar(QToolBar* first, QToolBar* second, QToolBar* third);
    void showRecord();
    void showBody();
    void loadFields();
    void locateField(const QString& text);
    void fieldMenu(const QPoint& at);
    void toggleHtml(bool on);
    void chooseAttachment();
    // The body as the form holds it now: the editor's HTML once it has been edited.
    void takeFields();
    void takeSave();

    Emails m_record;
    Emails m_read; // as it was read, for a change
    ChangeSet::Ref m_ref;
    QString m_body; // the body as loaded or last converted
    QLineEdit* m_name;
    QCheckBox* m_useHtml;
    QComboBox* m_to;
    QComboBox* m_cc;
    QComboBox* m_bcc;
    QComboBox* m_subject;
    QComboBox* m_attachment;
    QPushButton* m_browse;
    int m_editorWidth = 0;
    QTabWidget* m_tabs;
    QTextEdit* m_html;
    QPlainTextEdit* m_text;
    QLineEdit* m_locator;
    QTreeWidget* m_fields;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

} // namespace zarn
