#pragma once

#include <array>
#include <optional>
#include <vector>

#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/System.h"
#include "frame/settings/CountryQueue.h"
#include "frame/settings/SystemSettings.h"
#include "framework/windows/AppFormManager.h"
#include "framework/windows/GraphicButtonClass.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace zarn {

class StoreAccountFields;

class DecimalSpinBox;

// "Settings": the practice's settings record, the open data file's history
// entry and the program's settings in "zarn.ini", on fourteen pages chosen in
// a page list. The request comes in the context's GlobalRequest: Change
// edits the stored record, Insert saves the record given by setRecord(), View
// shows it read-only and answers cancelled. Save checks everything first and
// then writes every store, or none.
//
// Controls carry the name of the field or setting they edit as their object
// name ("BARRISTERSNAME", "FH:FILENAME", "LOC:SMTPSERVER").
class UpdateSystem final : public AppFormManager {
    Q_OBJECT

public:
    // Pages 1 to 14, as the page list numbers them.
    enum Page {
        NamePage = 1,
        AddressPage,
        PhonePage,
        RegionalPage,
        BusinessPage,
        FolderPage,
        TemplatePage,
        StatementPage,
        AccountPage,
        AppearancePage,
        DiaryPage,
        OutlookPage,
        BackupPage,
        MiscellaneousPage,
    };

    UpdateSystem(ThreadContext& ctx, int page, QWidget* parent = nullptr);
    ~UpdateSystem() override;

    // The record an insert saves (a new data file's primed record).
    void setRecord(const System& record)
    {
        m_record = record;
        m_recordGiven = true;
    }
    // The record as shown, or as saved once the form has completed.
    const System& record() const { return m_record; }

    Level Init() override;

    int currentPage() const;
    void showPage(int page);
    QListWidget* pageList() const { return m_pageList; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* taxExample() const { return m_taxExample; }
    bool historyRemoved() const { return m_historyRemoved; }

    // Refreshes the translator and the texts that show the tax word, the
    // currency and the tax example from the regional page.
    void ShowTaxExplanation();
    // Shows the eleven accounts; an account that no longer exists is set to 0.
    void ShowAccountDescriptions();
    void ShowWallpaper();
    void ShowDiaryColours();

private:
    struct TextBinding {
        QLineEdit* edit;
        QString System::*field;
    };
    struct AccountRow {
        int32_t System::*field;
        int mask;
        QLabel* code;
        QLabel* name;
    };

    // Building the pages (UpdateSystemPages.cpp).
    void buildPages();
    QWidget* newPage(const QString& heading, QFormLayout*& form);
    QLineEdit* addText(QFormLayout* form, const QString& caption, QString System::*field, int length, const char* name);
    QWidget* namePage();
    QWidget* addressPage();
    QWidget* phonePage();
    QWidget* regionalPage();
    QWidget* businessPage();
    QWidget* folderPage();
    QWidget* templatePage();
    QWidget* statementPage();
    QWidget* accountPage();
    QWidget* appearancePage();
    QWidget* diaryPage();
    QWidget* outlookPage();
    QWidget* backupPage();
    QWidget* miscellaneousPage();

    // Between the controls and the stores.
    void showRecord();
    void showHistory();
    void showSettings();
    void takeRecord();
    void takeHistory();
    void takeSettings();

    // Controls that enable others.
    void updateDependents();
    void takeCountry(int index);
    void copyStreetAddress();
    void chooseFolder(QLineEdit* field, const QString& title);
    void chooseDataFile();
    void removeHistory();
    void chooseTemplate(QComboBox* combo);
    void chooseAccount(AccountRow& row);
    void chooseWallpaper();
    void chooseBackground();
    void chooseFont(FontSetting& font, QLabel* sample, const QString& title);
    void chooseDiaryColour(int type);
    void resetDiaryColours();
    void backupNow();
    void restoreAdditionalTextPosition();
    void showFontSample(QLabel* sample, const FontSetting& font);

    void takeSave();

    int m_page;
    System m_record;
    System m_stored;
    bool m_recordGiven = false;
    std::optional<FileHistory> m_history; // the open data file's entry as read
    FileHistory m_historyShown;
    bool m_historyRemoved = false;
    SystemSettings m_settings;
    std::vector<CountryQueueRow> CountryQueue;
    GraphicButtonClass m_buttons;

    QListWidget* m_pageList = nullptr;
    QStackedWidget* m_pages = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    std::vector<TextBinding> m_texts;

    // Regional and business pages.
    QComboBox* m_country = nullptr;
    QComboBox* m_currency = nullptr;
    QComboBox* m_language = nullptr;
    QComboBox* m_taxType = nullptr;
    DecimalSpinBox* m_taxRate = nullptr;
    QLabel* m_taxExample = nullptr;
    QLabel* m_dateExample = nullptr;
    QButtonGroup* m_gstType = nullptr;
    std::array<QAbstractButton*, 3> m_gstTypeButtons{};
    DecimalSpinBox* m_hourlyRate = nullptr;
    DecimalSpinBox* m_dailyRate = nullptr;
    DecimalSpinBox* m_interestRate = nullptr;
    QSpinBox* m_dueDateOffset = nullptr;
    QComboBox* m_expenseType = nullptr;
    QComboBox* m_incomeType = nullptr;
    QComboBox* m_industry = nullptr;
    QComboBox* m_quantityType = nullptr;
    // Folder page.
    QLineEdit* m_letterDirectory = nullptr;
    QLineEdit* m_templateDirectory = nullptr;
    QGroupBox* m_dataFileGroup = nullptr;
    QLineEdit* m_fileName = nullptr;
    QLineEdit* m_description = nullptr;
    QLineEdit* m_documentsFolder = nullptr;
    QLineEdit* m_templateFolder = nullptr;
    // Template page.
    QComboBox* m_invoiceTemplate = nullptr;
    QComboBox* m_receiptTemplate = nullptr;
    QComboBox* m_saveDocuments = nullptr;
    QCheckBox* m_trackDocuments = nullptr;
    QComboBox* m_directoryStrategy = nullptr;
    QComboBox* m_documentStrategy = nullptr;
    // Statements.
    std::array<QPlainTextEdit*, 5> m_statements{};
    // Accounts.
    std::vector<AccountRow> m_accounts;
    QLabel* m_gstPayablePrompt = nullptr;
    // Appearance.
    QComboBox* m_useWallpaper = nullptr;
    QComboBox* m_wallpaperState = nullptr;
    QLabel* m_backgroundBox = nullptr;
    QPushButton* m_backgroundButton = nullptr;
    QLabel* m_backgroundPrompt = nullptr;
    QLineEdit* m_wallpaper = nullptr;
    QLabel* m_wallpaperPrompt = nullptr;
    QPushButton* m_wallpaperButton = nullptr;
    QLabel* m_listFontSample = nullptr;
    QLabel* m_additionalFontSample = nullptr;
    QCheckBox* m_mouseOver = nullptr;
    QCheckBox* m_swapImages = nullptr;
    QCheckBox* m_flatButtons = nullptr;
    // Diary.
    std::array<QLabel*, 7> m_diaryBoxes{};
    QCheckBox* m_checkReminders = nullptr;
    QComboBox* m_timeIncrement = nullptr;
    // Outlook.
    StoreAccountFields* m_account = nullptr;
    QGroupBox* m_outlookGroup = nullptr;
    std::array<QCheckBox*, 4> m_sync{};
    QSpinBox* m_howOften = nullptr;
    // Backup.
    QCheckBox* m_backupOnExit = nullptr;
    QGroupBox* m_backupTypes = nullptr;
    QCheckBox* m_backupTemplates = nullptr;
    QCheckBox* m_backupDataDir = nullptr;
    QCheckBox* m_backupOtherDir = nullptr;
    QLineEdit* m_backupDirectory = nullptr;
    QPushButton* m_backupDirectoryButton = nullptr;
    QCheckBox* m_backupEmail = nullptr;
    QGroupBox* m_emailGroup = nullptr;
    QLineEdit* m_emailAddress = nullptr;
    QCheckBox* m_sendDirectly = nullptr;
    QGroupBox* m_smtpGroup = nullptr;
    QLineEdit* m_smtpServer = nullptr;
    QSpinBox* m_smtpPort = nullptr;
    QLineEdit* m_smtpUserName = nullptr;
    QLineEdit* m_smtpPassword = nullptr;
    QLineEdit* m_smtpFrom = nullptr;
};

// Runs the settings form on `page` for the context's GlobalRequest and
// answers its response; `record` is the record an insert saves and, when the
// form completed, the record as saved.
Response RunUpdateSystem(ThreadContext& ctx, int page, System* record = nullptr, QWidget* parent = nullptr);

} // namespace zarn
