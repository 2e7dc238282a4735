/*
 * Declares the Configure File form, which edits a copy of one history entry and exposes each
 * control through an accessor. m_record holds the entry as loaded or primed, and becomes the
 * written entry after a save. m_deleted and m_clearLinks carry the button handlers' decisions to
 * collectChanges().
 */
#pragma once

#include "dictionary/tables/FileHistory.h"
#include "framework/windows/AppFormManager.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace zarn {
class StoreAccountFields;
}

namespace zarn {

// "Configure File": one entry of the data-file history, its description,
// folders and synchronisation options. The request comes in the context's
// GlobalRequest; tab 1 is "Folders", tab 2 "Outlook Synchronisation".
class UpdateFileHistory final : public AppFormManager {
    Q_OBJECT

public:
    UpdateFileHistory(ThreadContext& ctx, const FileHistory& record, int tab, QWidget* parent = nullptr);

    Level Init() override;

    QLineEdit* fileName() const { return m_fileName; }
    QLineEdit* description() const { return m_description; }
    QLineEdit* templateFolder() const { return m_templates; }
    QLineEdit* documentsFolder() const { return m_documents; }
    // i runs from 0 to 3, in the order appointments, contacts, tasks, matters.
    QCheckBox* syncBox(int i) const { return m_sync[i]; }
    QSpinBox* howOften() const { return m_howOften; }
    // The account on the "Outlook Synchronisation" tab.
    StoreAccountFields* account() const { return m_account; }
    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* selectFileButton() const { return m_selectFile; }
    // i is 0 for the template folder's button and 1 for the documents folder's.
    QPushButton* selectFolderButton(int i) const { return m_selectFolder[i]; }

protected:
    Status collectChanges(ChangeSet& changes) override;

private:
    void takeSave();
    void takeDelete();
    void selectFile();
    void selectFolder(QLineEdit* field, const QString& title);
    FileHistory edited() const;

    FileHistory m_record;
    // The caller's tab number, where 2 means the synchronisation page; it is read only in Init().
    int m_tab;
    // Set by a successful delete; it turns collectChanges() into a no-op.
    bool m_deleted = false;
    QLineEdit* m_fileName;
    QLineEdit* m_description;
    QLineEdit* m_templates;
    QLineEdit* m_documents;
    QCheckBox* m_sync[4];
    QSpinBox* m_howOften;
    StoreAccountFields* m_account;
    // Set by takeSave() when a Change moved to another calendar server; cleared once the links are
    // cleared.
    bool m_clearLinks = false;
    QTabWidget* m_tabs;
    QPushButton* m_selectFile;
    QPushButton* m_selectFolder[2];
    QPushButton* m_delete;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

} // namespace zarn
