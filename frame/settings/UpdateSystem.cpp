/*
 * Edits the practice-wide settings over a list of pages, working on three copies: the first System
 * record, the FileHistory entry for the current data file, and the SystemSettings read from the
 * utility settings and application folder. Init loads and shows all three. Each show function
 * copies a store into the controls, and the matching take function copies the controls back.
 * takeSave takes all three, checks the name, the statement lengths, the file history and the
 * calendar choices, then hands before and after copies to SaveSystemSettings in one
 * SystemSettingsChanges. m_stored and m_history hold the before side and are refreshed only after
 * a save succeeds.
 */
#include "frame/settings/UpdateSystem.h"
#include "frame/StoreAccountFields.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "datafile/BackupDataFile.h"
#include "datafile/DefaultRecords.h"
#include "datafile/PracticeSession.h"
#include "dictionary/tables/Account.h"
#include "frame/RecentDataFiles.h"
#include "frame/settings/DecimalSpinBox.h"
#include "frame/settings/SaveSystemSettings.h"
#include "framework/net/SmtpPassword.h"
#include "framework/utility/AppErrorClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/CurrencyTranslatorClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

// Error number passed to GlobalErrors().Throw to ask before a history entry is deleted; only a Yes
// answer goes on.
constexpr int kConfirmDelete = 11;
// The most characters takeSave accepts in each statement.
constexpr int kStatementLength = 1000;

const QString kPreferences = QStringLiteral("System Preferences");

// Packs red into the low byte, green into the next and blue above it: red 1, green 2, blue 3 gives
// 1 + 512 + 196608 = 197121. chooseBackground and chooseDiaryColour store colours this way.
int32_t colourValue(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// A value that colourFromValue cannot turn into a valid colour leaves the box in its parent's
// window colour, so an old fill does not stay.
void fillBox(QLabel* box, int32_t value)
{
    QPalette p = box->palette();
    const QColor c = colourFromValue(value);
    p.setColor(QPalette::Window, c.isValid() ? c : box->parentWidget()->palette().color(QPalette::Window));
    box->setPalette(p);
}

// Shows a stored text in a drop list; one the list does not offer is added,
// so that saving never changes it behind the user's back.
void showText(QComboBox* combo, const QString& value)
{
    // An editable combo shows any text as typed, so nothing is added to its list.
    if (combo->isEditable()) {
        combo->setCurrentText(value);
        return;
    }
    // An empty value that is not in the list gives index -1, leaving no selection, so currentText
    // and the value saved back both stay empty.
    int i = combo->findText(value);
    if (i < 0 && !value.isEmpty()) {
        combo->addItem(value);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
}

// A value that no item holds selects the first item, so saving then writes that item's data in
// place of the stored value.
void showData(QComboBox* combo, const QVariant& value)
{
    const int i = combo->findData(value);
    combo->setCurrentIndex(i >= 0 ? i : 0);
}

// "1-1200" and the name of an account; nothing when it does not exist.
Status accountDescription(ThreadContext& ctx, int32_t code, std::optional<std::pair<QString, QString>>& out)
{
    // Code 0 stands for no account and is answered without reading the file.
    out.reset();
    if (code == 0)
        return Status::ok();
    std::optional<Account> a;
    // A failed read returns its status; a missing account returns ok with out left empty.
    if (Status s = ctx.file<Account>().fetch(a, Account::AccountKey, {code}); !s || !a)
        return s;
    // The code part is class, dash and number, each trimmed; the name is kept untrimmed.
    out = std::make_pair(a->AccountClass.trimmed() + QLatin1Char('-') + a->AccountNumber.trimmed(), a->AccountName);
    return Status::ok();
}

// The accounts a row may take: active detail and bank accounts of the classes
// in the mask (1 asset ... 16 expense), any bank account with 32.
bool accountOffered(const Account& a, int mask)
{
    // Only active accounts of type 2 or 3 are ever offered; mask 0 then offers all of them.
    if (a.Active == 0 || (a.AccountType != 2 && a.AccountType != 3))
        return false;
    if (mask == 0)
        return true;
    // Bit 32 offers every type 3 account, whatever its class.
    if ((mask & 32) && a.AccountType == 3)
        return true;
    // Classes 1 to 5 map to bits 1, 2, 4, 8 and 16, so mask 3 offers classes 1 and 2. A class
    // outside 1 to 5, or one that is not a number, can only be offered through bit 32.
    const int accountClass = a.AccountClass.trimmed().toInt();
    return accountClass >= 1 && accountClass <= 5 && (mask & (1 << (accountClass - 1))) != 0;
}

// A short list of the accounts a row may take, the current one selected.
std::optional<int32_t> selectAccount(ThreadContext& ctx, int mask, int32_t current, QWidget* parent)
{
    // A local modal dialog; its child widgets are deleted with it when the function returns.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Select Account"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setAccessibleName(QStringLiteral("Accounts"));
    std::vector<Account> accounts;
    // A read error is shown and ends the pick with no choice, before the dialog appears.
    if (Status s = ctx.file<Account>().read(accounts, Account::AccountNumberKey); !s) {
        showFileError(s);
        return std::nullopt;
    }
    for (const Account& a : accounts) {
        if (!accountOffered(a, mask))
            continue;
        auto* item = new QListWidgetItem(a.AccountClass.trimmed() + QLatin1Char('-') + a.AccountNumber.trimmed()
                                             + QStringLiteral("  ") + a.AccountName.trimmed(),
                                         list);
        // The account code rides on the item, so the choice is read back without matching any
        // text.
        item->setData(Qt::UserRole, a.AccountCode);
        // When the current account is not offered no item is selected, and OK without a click then
        // returns nothing.
        if (a.AccountCode == current)
            list->setCurrentItem(item);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    // Cancel, or OK with nothing selected, gives no choice and leaves the caller's account as it
    // was.
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return std::nullopt;
    return list->currentItem()->data(Qt::UserRole).toInt();
}

// Builds on the base font, keeping its family when face is empty and its size when size is 0 or
// less.
QFont fontOf(const FontSetting& s, const QFont& base)
{
    QFont f = base;
    if (!s.face.isEmpty())
        f.setFamily(s.face);
    if (s.size > 0)
        f.setPointSize(s.size);
    // The style keeps a weight in its low twelve bits and effects in the bits above. For example
    // 700 | 4096 = 4796 gives bold italic, while 400 gives neither. chooseFont writes the same
    // layout back.
    f.setBold((s.style & 0xFFF) >= 700);
    f.setItalic(s.style & 4096);
    f.setUnderline(s.style & 8192);
    f.setStrikeOut(s.style & 16384);
    return f;
}

} // namespace

// A page out of range falls back to NamePage. m_save and m_cancel are used straight after
// buildPages, which must create them.
UpdateSystem::UpdateSystem(ThreadContext& ctx, int page, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateSystem"), ctx, parent),
      m_page(page >= NamePage && page <= MiscellaneousPage ? page : NamePage)
{
    setWindowTitle(QStringLiteral("Settings"));
    setHelpTopic(QStringLiteral("systempreferences"));
    setSecurityArea(Area::SystemSetup);
    FillCountryQueue(CountryQueue);
    buildPages();
    connect(m_save, &QPushButton::clicked, this, &UpdateSystem::takeSave);
    setCancelButton(m_cancel);
    m_buttons.AddButton(m_save, {.normal = QStringLiteral("~icon_save_small_u.ico"),
                                 .highlighted = QStringLiteral("~icon_save_small_d.ico")});
    m_buttons.AddButton(m_cancel, {.normal = QStringLiteral("~icon_cancel_small_u.ico"),
                                   .highlighted = QStringLiteral("~icon_cancel_small_d.ico")});
}

UpdateSystem::~UpdateSystem() = default;

Level UpdateSystem::Init()
{
    // The form needs the entry right of "System Setup" only: the area has no
    // other bit, so the edit right a record form would ask for is not asked.
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    ThreadContext& ctx = context();
    // An insert starts from defaults unless RunUpdateSystem passed a record through setRecord;
    // every other request edits the first System record by BarristerKey.
    if (request() == Request::Insert) {
        if (!m_recordGiven)
            m_record = defaultSystemRecord(ctx);
    } else {
        std::optional<System> first;
        if (Status s = ctx.file<System>().readFirst(first, System::BarristerKey); !s) {
            showFileError(s);
            return Level::Failed;
        }
        // With no System record at all, Init ends with a message and the form does not open.
        if (!first) {
            showMessage(kPreferences, QStringLiteral("Unable to locate system record"), Icon::Information);
            return Level::Failed;
        }
        m_record = *first;
    }
    // m_stored is the before copy that takeSave hands to SaveSystemSettings.
    m_stored = m_record;

    // When the context has no data file name, the practice session's file name picks the history
    // entry.
    QString dataFile = ctx.dataFile();
    if (dataFile.isEmpty())
        dataFile = practiceSession().DataFileName;
    if (Status s = ctx.file<FileHistory>().fetch(m_history, FileHistory::FileNameKey, {dataFile}); !s) {
        showFileError(s);
        return Level::Failed;
    }
    // A data file with no history entry is treated as removed: the form shows a primed entry and
    // disables its groups, and takeSave leaves historyBefore empty.
    m_historyRemoved = !m_history;
    m_historyShown = m_history ? *m_history : ctx.file<FileHistory>().prime();

    // m_buttons is set up from the loaded mouse-over and swap settings before the controls are
    // shown.
    m_settings = ReadSystemSettings(utility(), AppUtility().ApplicationFolder());
    m_buttons.Init(m_settings.MOUSEOVER, m_settings.SWAPIMAGES);
    AddItem(&m_buttons);

    // The stores are shown before the derived texts. ShowAccountDescriptions reads m_record, while
    // ShowTaxExplanation and updateDependents read controls that showRecord and showSettings have
    // just filled.
    showRecord();
    showHistory();
    showSettings();
    m_dateExample->setText(dateExampleText(DateTime::toYmd(DateTime::today()).year));
    ShowAccountDescriptions();

    // View hides Save and disables every page, so only Cancel is left; takeSave also cancels for
    // View.
    const bool view = request() == Request::View;
    m_save->setVisible(!view);
    m_pages->setEnabled(!view);

    showPage(m_page);
    ShowTaxExplanation();
    updateDependents();
    return Level::Done;
}

int UpdateSystem::currentPage() const
{
    // Page numbers are the stack index plus one; showPage subtracts the same one.
    return m_pages->currentIndex() + 1;
}

void UpdateSystem::showPage(int page)
{
    if (page < NamePage || page > MiscellaneousPage)
        page = NamePage;
    m_pageList->setCurrentRow(page - 1);
    m_pages->setCurrentIndex(page - 1);
}

// --- between controls and stores -------------------------------------------------

void UpdateSystem::showRecord()
{
    const System& r = m_record;
    // Each binding pairs a line edit with a QString member of System, so every plain text field is
    // shown and taken through m_texts alone.
    for (const TextBinding& b : m_texts)
        b.edit->setText(r.*b.field);
    // A country not in the list gives index -1; takeRecord then keeps the stored country instead
    // of writing empty text.
    m_country->setCurrentIndex(m_country->findText(r.COUNTRY));
    m_currency->setCurrentText(r.CURRENCYSYMBOL);
    showText(m_language, r.LANGUAGE);
    m_taxType->setCurrentText(r.TAXTYPE);
    m_taxRate->setValue(r.TAXRATE);
    if (QAbstractButton* b = m_gstType->button(r.GSTType))
        b->setChecked(true);
    m_hourlyRate->setValue(r.HOURLYBASERATE);
    m_dailyRate->setValue(r.DAILYBASERATE);
    m_interestRate->setValue(r.INTERESTRATE);
    m_dueDateOffset->setValue(r.DUEDATEOFFSET);
    showText(m_expenseType, r.DefaultExpenseType);
    showText(m_incomeType, r.DefaultIncomeType);
    showText(m_industry, r.INDUSTRY);
    m_invoiceTemplate->setCurrentText(r.INVOICETEMPLATE);
    m_receiptTemplate->setCurrentText(r.RECEIPTTEMPLATE);
    // Stored values above the last item are clamped to it: SAVEDOCUMENTS 5 shows as index 2, and
    // saving then writes 2.
    m_saveDocuments->setCurrentIndex(std::min<int>(r.SAVEDOCUMENTS, 2));
    m_trackDocuments->setChecked(r.TRACKDOCUMENTS != 0);
    m_directoryStrategy->setCurrentIndex(std::min<int>(r.DIRECTORYSAVESTRATEGY, 2));
    m_documentStrategy->setCurrentIndex(std::min<int>(r.DOCUMENTSAVESTRATEGY, 3));
    // The five statements pair with m_statements by position, and takeRecord uses the same order.
    const QString* statements[] = {&r.FEEAGREEMENTSTATEMENT, &r.STATEMENT2, &r.STATEMENT3, &r.STATEMENT4,
                                   &r.STATEMENT5};
    for (std::size_t i = 0; i < m_statements.size(); ++i)
        m_statements[i]->setPlainText(*statements[i]);
}

void UpdateSystem::takeRecord()
{
    System& r = m_record;
    for (const TextBinding& b : m_texts)
        r.*b.field = b.edit->text();
    if (m_country->currentIndex() >= 0)
        r.COUNTRY = m_country->currentText();
    r.CURRENCYSYMBOL = m_currency->currentText();
    r.LANGUAGE = m_language->currentText();
    // The tax type is cut to ten characters here and wherever it is shown or set from a country.
    r.TAXTYPE = m_taxType->currentText().left(10);
    r.TAXRATE = m_taxRate->value();
    // With no button checked, the stored GST type is kept.
    if (m_gstType->checkedId() >= 0)
        r.GSTType = uint8_t(m_gstType->checkedId());
    r.HOURLYBASERATE = m_hourlyRate->value();
    r.DAILYBASERATE = m_dailyRate->value();
    r.INTERESTRATE = m_interestRate->value();
    r.DUEDATEOFFSET = uint8_t(m_dueDateOffset->value());
    r.DefaultExpenseType = m_expenseType->currentText();
    r.DefaultIncomeType = m_incomeType->currentText();
    r.INDUSTRY = m_industry->currentText();
    r.INVOICETEMPLATE = m_invoiceTemplate->currentText();
    r.RECEIPTTEMPLATE = m_receiptTemplate->currentText();
    r.SAVEDOCUMENTS = uint8_t(m_saveDocuments->currentIndex());
    // Ticked keeps a stored nonzero value as it is, so 3 stays 3; only a change from 0 writes 1,
    // and unticking writes 0.
    if (!m_trackDocuments->isChecked())
        r.TRACKDOCUMENTS = 0;
    else if (r.TRACKDOCUMENTS == 0)
        r.TRACKDOCUMENTS = 1;
    r.DIRECTORYSAVESTRATEGY = uint8_t(m_directoryStrategy->currentIndex());
    r.DOCUMENTSAVESTRATEGY = uint8_t(m_documentStrategy->currentIndex());
    QString* statements[] = {&r.FEEAGREEMENTSTATEMENT, &r.STATEMENT2, &r.STATEMENT3, &r.STATEMENT4, &r.STATEMENT5};
    for (std::size_t i = 0; i < m_statements.size(); ++i)
        *statements[i] = m_statements[i]->toPlainText();
}

void UpdateSystem::showHistory()
{
    const FileHistory& h = m_historyShown;
    m_fileName->setText(h.FILENAME);
    m_description->setText(h.DESCRIPTION);
    m_documentsFolder->setText(h.DOCUMENTSFOLDER);
    m_templateFolder->setText(h.TEMPLATEFOLDER);
    // The flags follow m_sync by position (appointments, contacts, tasks, matters), the order in
    // which takeHistory writes them back.
    const uint8_t flags[] = {h.SYNCAPPOINTMENTS, h.SYNCCONTACTS, h.SYNCTASKS, h.SYNCMATTERS};
    for (std::size_t i = 0; i < m_sync.size(); ++i)
        m_sync[i]->setChecked(flags[i] != 0);
    m_howOften->setValue(h.HOWOFTENMINUTES);
    m_account->show(h);
    // A removed or missing entry can be looked at but not edited.
    m_dataFileGroup->setEnabled(!m_historyRemoved);
    m_outlookGroup->setEnabled(!m_historyRemoved);
}

void UpdateSystem::takeHistory()
{
    FileHistory& h = m_historyShown;
    // Folder and file names pass through paths::fromStored before they go into the entry.
    h.FILENAME = paths::fromStored(m_fileName->text());
    h.DESCRIPTION = m_description->text();
    h.DOCUMENTSFOLDER = paths::fromStored(m_documentsFolder->text());
    h.TEMPLATEFOLDER = paths::fromStored(m_templateFolder->text());
    h.SYNCAPPOINTMENTS = m_sync[0]->isChecked() ? 1 : 0;
    h.SYNCCONTACTS = m_sync[1]->isChecked() ? 1 : 0;
    h.SYNCTASKS = m_sync[2]->isChecked() ? 1 : 0;
    h.SYNCMATTERS = m_sync[3]->isChecked() ? 1 : 0;
    h.HOWOFTENMINUTES = m_howOften->value();
    // m_account shows and takes the account part of the same entry.
    m_account->take(h);
}

void UpdateSystem::showSettings()
{
    const SystemSettings& s = m_settings;
    m_backupOnExit->setChecked(s.BACKUPONEXIT);
    m_backupTemplates->setChecked(s.BACKUPTEMPLATES);
    m_backupDataDir->setChecked(s.BACKUPDATADIR);
    m_backupOtherDir->setChecked(s.BACKUPOTHERDIR);
    m_backupEmail->setChecked(s.BACKUPEMAIL);
    m_sendDirectly->setChecked(s.DONTUSEMYEMAILPROGRAM);
    m_smtpServer->setText(s.SMTPSERVER);
    m_smtpPort->setValue(s.SMTPPORT);
    m_smtpUserName->setText(s.SMTPUSERNAME);
    // The stored password never comes back into the window: the entry stays
    // empty, and only what the user types replaces it.
    m_smtpPassword->clear();
    m_smtpPassword->setModified(false);
    m_smtpPassword->setPlaceholderText(
        smtpPassword(backupSmtpPasswordKey()).isEmpty() ? QString() : QStringLiteral("(stored; type to replace)"));
    m_smtpFrom->setText(s.SMTPFROM);
    m_backupDirectory->setText(s.BACKUPDIRECTORY);
    m_emailAddress->setText(s.EMAILADDRESS);
    m_letterDirectory->setText(s.LETTERDIRECTORY);
    m_templateDirectory->setText(s.TEMPLATEDIRECTORY);
    m_mouseOver->setChecked(s.MOUSEOVER);
    m_swapImages->setChecked(s.SWAPIMAGES);
    m_flatButtons->setChecked(s.FLATBUTTONS);
    m_checkReminders->setChecked(s.CHECKREMINDERS);
    // Wallpaper use is matched by text and the other lists by item data. An unknown wallpaper use
    // is therefore added and kept, while an unknown state, increment or quantity type falls to the
    // first item.
    showText(m_useWallpaper, s.USEWALLPAPER);
    showData(m_wallpaperState, s.WALLPAPERSTATE);
    m_wallpaper->setText(s.WALLPAPER);
    showData(m_timeIncrement, s.TIMEINCREMENT);
    showData(m_quantityType, s.QUANTITYTYPE);
    showFontSample(m_listFontSample, s.listFont);
    showFontSample(m_additionalFontSample, s.additionalTextFont);
    // The colour boxes and the preview come from m_settings and the wallpaper controls, so they
    // run after those controls are shown.
    ShowDiaryColours();
    ShowWallpaper();
}

void UpdateSystem::takeSettings()
{
    SystemSettings& s = m_settings;
    s.BACKUPONEXIT = m_backupOnExit->isChecked();
    s.BACKUPTEMPLATES = m_backupTemplates->isChecked();
    s.BACKUPDATADIR = m_backupDataDir->isChecked();
    s.BACKUPOTHERDIR = m_backupOtherDir->isChecked();
    s.BACKUPEMAIL = m_backupEmail->isChecked();
    s.DONTUSEMYEMAILPROGRAM = m_sendDirectly->isChecked();
    s.SMTPSERVER = m_smtpServer->text();
    s.SMTPPORT = m_smtpPort->value();
    s.SMTPUSERNAME = m_smtpUserName->text();
    s.SMTPFROM = m_smtpFrom->text();
    s.BACKUPDIRECTORY = paths::fromStored(m_backupDirectory->text());
    s.EMAILADDRESS = m_emailAddress->text();
    s.LETTERDIRECTORY = paths::fromStored(m_letterDirectory->text());
    s.TEMPLATEDIRECTORY = paths::fromStored(m_templateDirectory->text());
    s.MOUSEOVER = m_mouseOver->isChecked();
    s.SWAPIMAGES = m_swapImages->isChecked();
    s.FLATBUTTONS = m_flatButtons->isChecked();
    s.CHECKREMINDERS = m_checkReminders->isChecked();
    s.USEWALLPAPER = m_useWallpaper->currentText();
    s.WALLPAPERSTATE = m_wallpaperState->currentData().toString();
    s.WALLPAPER = m_wallpaper->text();
    s.TIMEINCREMENT = m_timeIncrement->currentData().toInt();
    s.QUANTITYTYPE = m_quantityType->currentData().toString();
}

// --- shown values ------------------------------------------------------------------

void UpdateSystem::ShowTaxExplanation()
{
    CurrencyTranslatorClass& t = Translator();
    // In the prompts, GST is replaced by the chosen tax type, and the currency symbol is cut to
    // five characters before use.
    t.AddTranslation(QStringLiteral("GST"), m_taxType->currentText().left(10));
    t.CurrencySymbol = m_currency->currentText().left(5);
    if (m_gstPayablePrompt)
        m_gstPayablePrompt->setText(t.TranslateString(QStringLiteral("GST Payable")));
    // The three rates name m_gstTypeButtons by position, so there must be no more than three
    // buttons.
    const char* rates[] = {"GST Exclusive", "GST Inclusive", "GST Free"};
    for (std::size_t i = 0; i < m_gstTypeButtons.size(); ++i)
        m_gstTypeButtons[i]->setText(t.TranslateString(QLatin1String(rates[i])));
    // The example text comes from both the rate and the translator, so it follows the rate and the
    // tax name together.
    m_taxExample->setText(taxExplanationText(m_taxRate->value(), t));
}

void UpdateSystem::ShowAccountDescriptions()
{
    for (AccountRow& row : m_accounts) {
        std::optional<std::pair<QString, QString>> d;
        if (Status s = accountDescription(context(), m_record.*row.field, d); !s) {
            // The account stays as it is; only its description is unknown.
            showFileError(s);
            return;
        }
        // An account no longer in the file is cleared to 0 in the record, so saving drops the
        // link: a stored code of 42 with no account shows 0-0000 and Not Set and is written back
        // as 0.
        if (!d)
            m_record.*row.field = 0;
        row.code->setText(d ? d->first : QStringLiteral("0-0000"));
        row.name->setText(d ? d->second : QStringLiteral("Not Set"));
    }
}

void UpdateSystem::ShowWallpaper()
{
    const QString use = m_useWallpaper->currentText();
    // Back to the desktop's look, then the preview of the choice.
    setPalette(QPalette());
    setAutoFillBackground(false);
    QPalette p = palette();
    // Graphic reads the file named in the entry; an unreadable file, or bytes that are not a
    // picture, leave the desktop's look.
    if (use == QLatin1String("Graphic")) {
        QPixmap picture;
        if (const std::optional<QByteArray> bytes = readUserFile(m_wallpaper->text(), nullptr))
            picture.loadFromData(*bytes);
        if (!picture.isNull()) {
            p.setBrush(QPalette::Window, QBrush(picture));
            setPalette(p);
            setAutoFillBackground(true);
        }
    } else if (use == QLatin1String("Colour")) {
        // Colour previews BACKGROUND; an invalid colour value also leaves the desktop's look.
        const QColor c = colourFromValue(m_settings.BACKGROUND);
        if (c.isValid()) {
            p.setColor(QPalette::Window, c);
            setPalette(p);
            setAutoFillBackground(true);
        }
    }
    // The colour box is refilled for every choice, so it shows BACKGROUND even when the colour is
    // not in use.
    fillBox(m_backgroundBox, m_settings.BACKGROUND);
}

void UpdateSystem::ShowDiaryColours()
{
    // Boxes and colours pair by position, so m_diaryBoxes must not outnumber diaryColours.
    for (std::size_t i = 0; i < m_diaryBoxes.size(); ++i)
        fillBox(m_diaryBoxes[i], m_settings.diaryColours[i]);
}

void UpdateSystem::showFontSample(QLabel* sample, const FontSetting& font)
{
    // The sample starts from this form's font, so an empty face or a zero size shows the form's
    // own.
    sample->setFont(fontOf(font, QWidget::font()));
    QPalette p = sample->palette();
    const QColor c = colourFromValue(font.colour);
    if (c.isValid())
        p.setColor(QPalette::WindowText, c);
    sample->setPalette(p);
}

// --- controls that enable others --------------------------------------------------------

void UpdateSystem::updateDependents()
{
    // The strategy lists are enabled only for save-document choices 1 and 2; index 0 disables
    // both.
    const int save = m_saveDocuments->currentIndex();
    m_directoryStrategy->setEnabled(save == 1 || save == 2);
    m_documentStrategy->setEnabled(save == 1 || save == 2);

    // Each checkbox enables the controls that apply only when it is ticked; their values are still
    // taken and saved while disabled.
    m_backupTypes->setEnabled(m_backupOnExit->isChecked());
    m_backupDirectory->setEnabled(m_backupOtherDir->isChecked());
    m_backupDirectoryButton->setEnabled(m_backupOtherDir->isChecked());
    m_emailGroup->setEnabled(m_backupEmail->isChecked());
    m_smtpGroup->setEnabled(m_sendDirectly->isChecked());

    const QString use = m_useWallpaper->currentText();
    const bool graphic = use == QLatin1String("Graphic");
    const bool colour = use == QLatin1String("Colour");
    const bool none = use == QLatin1String("None");
    // Graphic enables the file entry and its browse button, Colour enables the entry and the
    // background controls, and only None disables the wallpaper state.
    m_wallpaper->setEnabled(graphic || colour);
    m_wallpaperPrompt->setEnabled(graphic || colour);
    m_wallpaperButton->setEnabled(graphic);
    m_wallpaperState->setEnabled(!none);
    m_backgroundBox->setEnabled(colour);
    m_backgroundPrompt->setEnabled(colour);
    m_backgroundButton->setEnabled(colour);
    // The preview is redrawn on every call, so a change of wallpaper use shows at once.
    ShowWallpaper();
}

void UpdateSystem::takeCountry(int index)
{
    // The index is used as a CountryQueue row, so the country list must keep CountryQueue's order;
    // an index of -1 from a cleared list is ignored.
    if (index < 0 || index >= int(CountryQueue.size()))
        return;
    const CountryQueueRow& row = CountryQueue[std::size_t(index)];
    // Choosing a country overwrites the rate, tax type and currency, then refreshes the tax
    // prompts to match.
    m_taxRate->setValue(row.TAXRATE);
    m_taxType->setCurrentText(row.TAXTYPE.left(10));
    m_currency->setCurrentText(row.CURRENCY);
    ShowTaxExplanation();
}

void UpdateSystem::copyStreetAddress()
{
    // Street fields copy onto postal fields in pairs. All ten fields must be in m_texts, because
    // the lookup gives null for a field it lacks.
    const std::pair<QString System::*, QString System::*> pairs[] = {
        {&System::ADDRESS1, &System::POSTALADDRESS1}, {&System::ADDRESS2, &System::POSTALADDRESS2},
        {&System::SUBURB, &System::POSTALSUBURB},     {&System::STATE, &System::POSTALSTATE},
        {&System::POSTCODE, &System::POSTALPOSTCODE},
    };
    const auto edit = [this](QString System::*field) -> QLineEdit* {
        for (const TextBinding& b : m_texts)
            if (b.field == field)
                return b.edit;
        return nullptr;
    };
    for (const auto& [from, to] : pairs)
        edit(to)->setText(edit(from)->text());
}

void UpdateSystem::chooseFolder(QLineEdit* field, const QString& title)
{
    const QString chosen = prompt().chooseFile(
        {.kind = FileChoice::Kind::Folder, .title = title, .path = paths::fromStored(field->text()), .filter = {}});
    // An empty result, as from cancelling, keeps the current folder.
    if (!chosen.isEmpty())
        field->setText(chosen);
}

void UpdateSystem::chooseDataFile()
{
    const QString chosen = prompt().chooseFile({.kind = FileChoice::Kind::Open,
                                                .title = QStringLiteral("Select the data file"),
                                                .path = m_fileName->text(),
                                                .filter = QStringLiteral("Zarn Files (*.ZRN *.zrn)")});
    if (!chosen.isEmpty())
        m_fileName->setText(chosen);
}

void UpdateSystem::removeHistory()
{
    // Only an entry read from the file and not yet removed can be deleted.
    if (m_historyRemoved || !m_history)
        return;
    // Any answer but Yes to the confirmation leaves the entry in place.
    if (GlobalErrors().Throw(kConfirmDelete) != Button::Yes)
        return;
    // Read before showHistory empties the entries, whose changes would otherwise count as the
    // user's own.
    const bool typed = fieldsChanged();
    // A failed delete keeps the entry and its fields as they are.
    if (Status s = context().file<FileHistory>().remove(*m_history); !s) {
        showMessage(s.title, s.message, Icon::Exclamation);
        return;
    }
    // Removed at once; cancelling the form does not bring it back.
    m_history.reset();
    m_historyRemoved = true;
    m_historyShown = context().file<FileHistory>().prime();
    showHistory();
    // The emptied entry's fields hold nothing Cancel could give up.
    if (!typed)
        markFieldsUnchanged();
}

void UpdateSystem::chooseTemplate(QComboBox* combo)
{
    AppUtilityClass& u = AppUtility();
    const QString current = combo->currentText();
    // An internal template browses from the templates folder; getting the folder itself back means
    // nothing was chosen, and the combo keeps its text.
    if (current.startsWith(QLatin1String("Internal:"))) {
        const QString folder = u.TemplatesFolder();
        const QString chosen = u.SelectFile(folder, QStringLiteral("Templates"));
        if (chosen != folder)
            combo->setCurrentText(chosen);
    } else {
        // Any other text browses from itself and takes whatever SelectFile returns.
        combo->setCurrentText(u.SelectFile(current, QStringLiteral("Templates")));
    }
}

void UpdateSystem::chooseAccount(AccountRow& row)
{
    // The ledger's picker, when the program has it.
    ThreadManagerClass& tm = AppThreadManager();
    if (tm.hasProcedure(QStringLiteral("SelectAccount"))) {
        // The procedure hands back its choice in this form's AccountCode property. Clearing it
        // first means an answer that is never set reads as 0, not as an old code.
        setProperty("AccountCode", QVariant());
        // The form, the row's mask and the current code go to the procedure; any result but Opened
        // keeps the current account.
        if (tm.StartProcedureByName(QStringLiteral("SelectAccount"),
                                    {QVariant::fromValue<QObject*>(this), row.mask, m_record.*row.field})
            != StartResult::Opened)
            return;
        // The returned code goes into the row's field, and the descriptions are redrawn from it.
        m_record.*row.field = property("AccountCode").toInt();
        ShowAccountDescriptions();
        return;
    }
    // The request is switched to Select only while the dialog runs and is then restored, so the
    // form's own request is unchanged.
    const Request was = context().GlobalRequest;
    context().GlobalRequest = Request::Select;
    const std::optional<int32_t> chosen = selectAccount(context(), row.mask, m_record.*row.field, this);
    context().GlobalRequest = was;
    if (!chosen)
        return;
    m_record.*row.field = *chosen;
    ShowAccountDescriptions();
}

void UpdateSystem::chooseWallpaper()
{
    const QString chosen = prompt().chooseFile(
        {.kind = FileChoice::Kind::Open,
         .title = QStringLiteral("Select the Wallpaper"),
         .path = m_wallpaper->text(),
         .filter = QStringLiteral("Bitmap Files (*.bmp *.BMP);;GIF Files (*.gif *.GIF);;JPEG Files (*.jpg *.JPG);;"
                                  "Windows Metafile (*.wmf *.WMF);;PCX Files (*.pcx *.PCX)")});
    if (chosen.isEmpty())
        return;
    m_wallpaper->setText(chosen);
    ShowWallpaper();
}

void UpdateSystem::chooseBackground()
{
    const QColor c = QColorDialog::getColor(colourFromValue(m_settings.BACKGROUND), this,
                                            QStringLiteral("Select the background colour for each window"));
    if (!c.isValid())
        return;
    // Only the colour value is stored; ShowWallpaper repaints the box and, for Colour, the
    // preview.
    m_settings.BACKGROUND = colourValue(c);
    ShowWallpaper();
}

void UpdateSystem::chooseFont(FontSetting& font, QLabel* sample, const QString& title)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, fontOf(font, QWidget::font()), this, title);
    if (!ok)
        return;
    font.face = chosen.family();
    // A font sized in pixels reports a point size of -1, which is stored as 0 so that fontOf keeps
    // the base size.
    font.size = chosen.pointSize() > 0 ? chosen.pointSize() : 0;
    // Only 700 or 400 is saved as the weight, so any other weight comes back as bold or plain.
    font.style = (chosen.bold() ? 700 : 400) | (chosen.italic() ? 4096 : 0) | (chosen.underline() ? 8192 : 0)
                 | (chosen.strikeOut() ? 16384 : 0);
    showFontSample(sample, font);
}

void UpdateSystem::chooseDiaryColour(int type)
{
    // type indexes diaryColours directly and must lie within it.
    const QColor c = QColorDialog::getColor(colourFromValue(m_settings.diaryColours[std::size_t(type)]), this,
                                            QStringLiteral("Select the colour"));
    if (!c.isValid())
        return;
    m_settings.diaryColours[std::size_t(type)] = colourValue(c);
    ShowDiaryColours();
}

void UpdateSystem::resetDiaryColours()
{
    // Resets only this window's copy; nothing is written until Save.
    m_settings.diaryColours = defaultDiaryColours();
    ShowDiaryColours();
}

void UpdateSystem::backupNow()
{
    // The backup follows the settings as stored, not what this page shows.
    BackupDataFile(0);
}

void UpdateSystem::restoreAdditionalTextPosition()
{
    // Writes the default size and place of the additional text window at once, outside Save and
    // Cancel.
    const std::pair<const char*, const char*> values[] = {{"Width", "300"},
                                                          {"Height", "200"},
                                                          {"XPos", "10"},
                                                          {"YPos", "10"}};
    for (const auto& [key, value] : values)
        utility().PutSetting(QStringLiteral("AdditionalText"), QLatin1String(key), QLatin1String(value));
}

// --- saving ---------------------------------------------------------------------------------

void UpdateSystem::takeSave()
{
    if (request() == Request::View) {
        TakeCancelled();
        return;
    }
    // All three copies are taken before any check, so after a refusal m_record, m_historyShown and
    // m_settings hold what was typed.
    takeRecord();
    takeHistory();
    takeSettings();

    // A name of only spaces counts as empty. The focus goes to the entry named BARRISTERSNAME,
    // which must exist.
    if (m_record.BARRISTERSNAME.trimmed().isEmpty()) {
        showMessage(QStringLiteral("System Setup"), QStringLiteral("You must enter your name"), Icon::Information);
        showPage(NamePage);
        findChild<QLineEdit*>(QStringLiteral("BARRISTERSNAME"))->setFocus();
        return;
    }
    // A statement longer than its field is refused whole rather than cut.
    for (QPlainTextEdit* text : m_statements) {
        // A statement of exactly 1000 characters passes; one of 1001 is refused, its page and tab
        // are shown, and nothing is saved.
        const int length = int(text->toPlainText().size());
        if (length <= kStatementLength)
            continue;
        showMessage(QStringLiteral("Statement Settings"),
                    QStringLiteral("The %1 statement has %2 characters; it may have at most %3. Please shorten it.")
                        .arg(text->accessibleName())
                        .arg(length)
                        .arg(kStatementLength),
                    Icon::Information);
        showPage(StatementPage);
        // A tab widget's pages have its internal stack as parent, so the grandparent is the tab
        // widget holding this statement.
        if (auto* tabs = qobject_cast<QTabWidget*>(text->parentWidget()->parentWidget()))
            tabs->setCurrentWidget(text);
        text->setFocus();
        return;
    }
    if (!m_historyRemoved) {
        // The file name and id are checked against the other history entries; a duplicate gives an
        // information message, any other failure an exclamation.
        if (Status s = CheckFileNotInHistory(context(), m_historyShown.FILENAME, m_historyShown.FILEID); !s) {
            showMessage(s.title, s.message, s.code == Status::Code::Duplicate ? Icon::Information : Icon::Exclamation);
            showPage(FolderPage);
            m_fileName->setFocus();
            return;
        }
        const FileHistory& h = m_historyShown;
        // Any one sync option asks for confirmation with No as the default, and any answer but Yes
        // stops the save.
        if (h.SYNCAPPOINTMENTS || h.SYNCCONTACTS || h.SYNCTASKS || h.SYNCMATTERS) {
            const int answer =
                ask(QStringLiteral("Syncronise with Outlook"),
                    QStringLiteral(
                        "You have selected to synchronise with Outlook.||Make sure that you are the only one who has "
                        "selected this option for this data file.||eg. If you are the barrister you can have this "
                        "set on but not your secretary as Zarn|can only be synchronised with one Calendar etc for "
                        "each Zarn data file.||Is this correct"),
                    Icon::Information, Button::Yes | Button::No, Button::No);
            if (answer != Button::Yes)
                return;
        }
    }
    // Records linked to items of another calendar server would look for them on the new one.
    const bool otherCalendar = !m_historyRemoved && m_history && m_account->otherCalendar(*m_history);
    if (otherCalendar && !confirmOtherCalendar())
        return;

    SystemSettingsChanges changes;
    changes.clearStoreLinks = otherCalendar;
    // Any request other than Insert is saved as Change.
    changes.request = request() == Request::Insert ? Request::Insert : Request::Change;
    changes.before = m_stored;
    changes.record = m_record;
    // historyBefore stays empty when the entry was removed or never existed, and after saving the
    // history copies are refreshed only when it was set.
    if (!m_historyRemoved)
        changes.historyBefore = m_history;
    changes.history = m_historyShown;
    changes.settings = m_settings;
    changes.applicationFolder = AppUtility().ApplicationFolder();
    // The stored SMTP password is replaced only when the entry was edited, so an untouched empty
    // entry keeps it.
    if (m_smtpPassword->isModified())
        changes.smtpPassword = m_smtpPassword->text();
    // On failure the copies keep what was typed and the form stays open, so Save can be tried
    // again.
    if (Status s = SaveSystemSettings(context(), utility(), changes); !s) {
        showMessage(s.title.isEmpty() ? kPreferences : s.title, s.message, Icon::Exclamation);
        return;
    }
    // Both copies are taken from changes after the save, so they hold the record as
    // SaveSystemSettings left it.
    m_record = changes.record;
    m_stored = m_record;
    if (changes.historyBefore) {
        m_history = changes.history;
        m_historyShown = changes.history;
        // Only the open data file's own entry speaks for the running program.
        PracticeSession session = practiceSession();
        const FileHistory& h = changes.history;
        // The session's sync options change only when the saved entry belongs to the open data
        // file.
        if (session.DataFileOpened && session.DataFileName == h.FILENAME) {
            session.SyncOptions = {h.SYNCAPPOINTMENTS, h.SYNCCONTACTS, h.SYNCTASKS, h.SYNCMATTERS, h.HOWOFTENMINUTES};
            setPracticeSession(std::move(session));
        }
    }
    // Clears the modified flag so that a later save does not write the same password again.
    m_smtpPassword->setModified(false);
    // A failure to store the account passwords is reported but does not stop the form completing.
    if (changes.historyBefore && !m_account->storePasswords(changes.history.FILENAME))
        showMessage(kPreferences, QStringLiteral("The passwords could not be stored in %1.").arg(paths::secretsFile()),
                    Icon::Exclamation);
    m_account->show(m_historyShown);

    showMessage(kPreferences,
                QStringLiteral(
                    "Some configuration changes will not take effect until you re-open the data file. You may "
                    "need to close and re-open this data file for the changes to made to take effect."),
                Icon::Information);
    TakeCompleted();
}

Response RunUpdateSystem(ThreadContext& ctx, int page, System* record, QWidget* parent)
{
    UpdateSystem form(ctx, page, parent);
    // A record passed in is used only for an insert, and it receives the saved record only when
    // the form completes.
    if (record && ctx.GlobalRequest == Request::Insert)
        form.setRecord(*record);
    const Response r = form.Run();
    if (r == Response::Completed && record)
        *record = form.record();
    return r;
}

} // namespace zarn
