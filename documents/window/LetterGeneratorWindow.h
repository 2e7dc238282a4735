#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "framework/windows/AppWindowManager.h"

class QCheckBox;
class QLabel;
class QLayout;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zarn {

class DocumentDriver;
class ThreadManagerClass;

// "Documents": documents, e-mails, packs, labels and PDF forms generated for
// one record of a context or for the caller's tagged records, and the way to
// the maintenance of templates, e-mail templates, packs and label templates.
//
// Started by name with {context, extra attachments, id, tagged codes, tab}:
//   AppThreadManager().StartProcedureByName("LetterGeneratorWindow",
//       {"Matter", QStringList(), jobCode, QVariantList(), 0});
class LetterGeneratorWindow final : public AppWindowManager {
    Q_OBJECT

public:
    // The kinds of the list's rows.
    enum Kind {
        TaggedRoot = 5,
        TemplatesRoot = 11,
        FolderUp = 12,
        SubFolder = 13,
        Template = 14,
        EmailsRoot = 15,
        Email = 16,
        PacksRoot = 17,
        Pack = 18,
        PackTemplate = 19,
        LabelsRoot = 20,
        Label = 21,
        FormsRoot = 22,
        Form = 23,
        TaggedRecord = 24,
    };
    enum Page { TemplatesPage = 0, EmailsPage, PacksPage, LabelsPage, FormsPage };

    LetterGeneratorWindow(const QString& context, const QStringList& extraAttachments, int32_t id,
                          const std::vector<int32_t>& tagged, int tab);
    ~LetterGeneratorWindow() override;

    Level Init() override;
    void Kill() override;
    void Reset(bool force) override;

    QTreeWidget* list() const { return m_list; }
    QStackedWidget* pages() const { return m_pages; }
    QCheckBox* autoPrint() const { return m_autoPrint; }
    QCheckBox* preview() const { return m_preview; }
    QSpinBox* copies() const { return m_copies; }
    QCheckBox* showTagged() const { return m_showTagged; }
    QPushButton* button(const QString& text) const;
    DocumentDriver& generator() const { return *m_gen; }
    QString currentFolder() const { return m_folder; }
    void setCurrentFolder(const QString& folder);

    // Fills the list again (after a folder change, a maintenance form ...).
    void fillList();
    // What the selected row's button does ("Generate Document" ...).
    void generateDocument();
    void generateEmail();
    void generatePack();
    // The row's kind and its path or name.
    static int kindOf(const QTreeWidgetItem* item);
    static QString valueOf(const QTreeWidgetItem* item);
    // The template save setting of a file name ("PromptToSaveTemplate").
    static bool savesDocuments(const QString& templateFile);
    static void setSavesDocuments(const QString& templateFile, bool on);

private:
    QLayout* makeFolderRow();
    QWidget* makeOptionPages();
    void connectButtons();
    QTreeWidgetItem* selected() const;
    void selectionChanged();
    void activate(QTreeWidgetItem* item);
    void rowMenu(const QPoint& at);
    void setAutoPrint(bool on);
    void maintain(const QString& procedure, const QVariantList& args);
    void prepareRun();
    void say(const QString& text);
    uint8_t saveFlags() const;
    // "Zarn is about to generate n documents to screen": true to go on (n 0: not asked).
    bool confirmToScreen(int documents);
    // Runs `generate`, which enters documents in the register one after
    // another; a refusal that ends it is told once it is over, with what it
    // left. True when none ended it.
    bool runSaving(const std::function<void()>& generate);
    // The text a tagged record shows in the list and in the e-mail error lines.
    QString taggedDescription(int32_t id);
    // Whether the e-mail template (by name) or pack (by code) of a row is still there.
    bool recordExists(int kind, const QString& value);

    QString m_context;
    QStringList m_extra;
    int32_t m_id = 0;
    std::vector<int32_t> m_tagged;
    int m_tab = 1;
    QString m_folder;
    std::unique_ptr<DocumentDriver> m_gen;

    QLabel* m_folderLine = nullptr;
    QLabel* m_status = nullptr;
    QTreeWidget* m_list = nullptr;
    QStackedWidget* m_pages = nullptr;
    QCheckBox* m_showTagged = nullptr;
    QCheckBox* m_autoPrint = nullptr;
    QCheckBox* m_autoPrintPacks = nullptr;
    QCheckBox* m_promptContact = nullptr;
    QCheckBox* m_promptContactPacks = nullptr;
    QCheckBox* m_preview = nullptr;
    QSpinBox* m_copies = nullptr;
    QLabel* m_copiesLabel = nullptr;
    QCheckBox* m_autoSend = nullptr;
    QCheckBox* m_collate = nullptr;
    std::vector<QPushButton*> m_buttons;
    bool m_filling = false;
};

void registerDocumentWindows(ThreadManagerClass& tm);

} // namespace zarn
