// The fourteen pages of the settings form and their controls.

#include "frame/StoreAccountFields.h"
#include "frame/settings/UpdateSystem.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "frame/settings/DecimalSpinBox.h"
#include "framework/windows/AppFileDropComboClass.h"
#include "framework/windows/IconTable.h"

namespace zarn {

namespace {

// A button beside a field that picks its value: a folder picture for files
// and folders, three dots for the others.
QPushButton* pickButton(QWidget* parent, const QString& name, bool folder = true)
{
    // Every picking button goes through here. A folder button first tries the folder icon; any
    // button still without an icon, which means every non-folder button and a folder button whose
    // icon lookup comes back null, shows "..." as text instead.
    auto* b = new QPushButton(parent);
    if (folder)
        b->setIcon(iconFor(QStringLiteral("~folder.ico")));
    if (b->icon().isNull())
        b->setText(QStringLiteral("..."));
    // A button that shows only an icon has no caption to read, so the name goes into both the
    // tooltip and the accessible name.
    b->setToolTip(name);
    b->setAccessibleName(name);
    return b;
}

// Lays a field and its button side by side. The layout is returned without a parent; the caller's
// addRow or addLayout takes ownership of it.
QHBoxLayout* withButton(QWidget* field, QWidget* button)
{
    auto* row = new QHBoxLayout;
    // The stretch factor of 1 gives all spare width to the field and leaves the button at its
    // natural size.
    row->addWidget(field, 1);
    row->addWidget(button);
    return row;
}

// A row of a field and its button, the caption naming the field.
void addRow(QFormLayout* form, const QString& caption, QWidget* field, QWidget* button)
{
    // The caption is parented to the form's widget, so the form must already sit on a widget.
    // newPage and the group-box forms both arrange this before any call.
    auto* label = new QLabel(caption, form->parentWidget());
    // Without the buddy, the caption's mnemonic would focus nothing, since the row's field column
    // holds a layout rather than a widget.
    label->setBuddy(field);
    form->addRow(label, withButton(field, button));
}

// The object name is the field or setting key the edit stands for, and the maximum length caps
// what the user can type.
QLineEdit* lineEdit(QWidget* parent, int length, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(length);
    e->setObjectName(QLatin1String(name));
    return e;
}

// A fixed list of choices. The caller's later code reads it by index or text; nothing typed is
// possible.
QComboBox* dropList(QWidget* parent, const QStringList& items, const char* name)
{
    auto* c = new QComboBox(parent);
    c->addItems(items);
    c->setObjectName(QLatin1String(name));
    return c;
}

// A drop-combo whose entry takes any text up to `length` characters.
AppFileDropComboClass* dropCombo(QWidget* parent, const QStringList& items, const char* name, int length)
{
    // Unlike dropList, this offers the items as suggestions while the entry still takes free text,
    // cut off at `length` characters.
    auto* c = new AppFileDropComboClass(parent);
    c->addItems(items);
    c->setObjectName(QLatin1String(name));
    c->setMaxLength(length);
    return c;
}

// A framed, fixed-size swatch. Auto-fill makes the label paint its palette background, so setting
// the palette's colour is what shows the chosen colour.
QLabel* colourBox(QWidget* parent, const QString& name)
{
    auto* box = new QLabel(parent);
    box->setFixedSize(40, 18);
    box->setFrameShape(QFrame::Box);
    box->setAutoFillBackground(true);
    box->setAccessibleName(name);
    return box;
}

// The page captions in list order. The order must match the Page enum (NamePage = 1 is row 0) and
// the order in which buildPages adds the stacked pages.
const QStringList kPages{
    QStringLiteral("Name"),
    QStringLiteral("Address"),
    QStringLiteral("Phone and Email"),
    QStringLiteral("Regional Settings"),
    QStringLiteral("Business"),
    QStringLiteral("Folder Locations"),
    QStringLiteral("Templates"),
    QStringLiteral("Statements"),
    QStringLiteral("Accounts"),
    QStringLiteral("Appearance"),
    QStringLiteral("Diary Settings"),
    QStringLiteral("Outlook Synchronisation"),
    QStringLiteral("Backup"),
    QStringLiteral("Miscellaneous"),
};

// One list feeds both the expense and the income drop lists, so the two always offer the same
// payment types in the same order.
const QStringList kPaymentTypes{QStringLiteral("Cash"),        QStringLiteral("Cheque"),
                                QStringLiteral("Credit Card"), QStringLiteral("Direct Deposit"),
                                QStringLiteral("Money Order"), QStringLiteral("Transfer"),
                                QStringLiteral("Other")};

// The template names offered in each template drop-combo. The user may still type any other name.
const QStringList kTemplates{QStringLiteral("Internal:Normal"), QStringLiteral("Internal:MatterOutstanding"),
                             QStringLiteral("Internal:ClientOutstanding")};

} // namespace

// Builds the whole form: a page list on the left, the page stack filling the rest, and a Help,
// Save and Cancel row underneath.
void UpdateSystem::buildPages()
{
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    m_pageList = new QListWidget(this);
    m_pageList->addItems(kPages);
    m_pageList->setAccessibleName(QStringLiteral("Pages"));
    // This must come after addItems, because sizeHintForColumn measures the items that exist. The
    // 24 pixels leave room beyond the widest caption.
    m_pageList->setMaximumWidth(m_pageList->sizeHintForColumn(0) + 24);
    // The stack has to exist before the page builders run, because newPage parents each page to
    // m_pages.
    m_pages = new QStackedWidget(this);
    // The braced list is evaluated left to right, so the pages are built and added in Page order.
    // Stack index N-1 then holds page N, matching row N-1 of the list.
    for (QWidget* page : {namePage(), addressPage(), phonePage(), regionalPage(), businessPage(), folderPage(),
                          templatePage(), statementPage(), accountPage(), appearancePage(), diaryPage(), outlookPage(),
                          backupPage(), miscellaneousPage()})
        m_pages->addWidget(page);
    body->addWidget(m_pageList);
    body->addWidget(m_pages, 1);
    layout->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    // The Help button is handed to the base form, which owns what it does. It stays at the far
    // left, with the stretch pushing Save and Cancel to the right.
    setHelpButton(help);
    buttons->addWidget(help);
    buttons->addStretch();
    m_save = new QPushButton(QStringLiteral("&Save"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // Keeps the stack showing whichever row is current in the list. Setting the list's row,
    // whether by the user or by code, is enough to switch pages.
    connect(m_pageList, &QListWidget::currentRowChanged, m_pages, &QStackedWidget::setCurrentIndex);
}

// Returns a page with a bold heading and hands back through `form` the form layout that the page's
// rows go into.
QWidget* UpdateSystem::newPage(const QString& heading, QFormLayout*& form)
{
    auto* page = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(heading, page);
    QFont f = title->font();
    f.setBold(true);
    // The heading is scaled to 1.3 times the page font. For example, a 9-point font gives an
    // 11.7-point heading.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    layout->addWidget(title);
    // The form is added to the page's layout before returning. That makes form->parentWidget() the
    // page, which addText, addRow and the page builders rely on to parent their widgets.
    form = new QFormLayout;
    layout->addLayout(form);
    // The closing stretch keeps the rows packed at the top of the page when the stack is taller
    // than the page's content.
    layout->addStretch();
    return page;
}

// Adds one line edit for a QString member of System and records the pair in m_texts, one entry per
// call. This lets the record's text fields be handled as a list rather than one by one.
QLineEdit* UpdateSystem::addText(QFormLayout* form, const QString& caption, QString System::*field, int length,
                                 const char* name)
{
    QLineEdit* e = lineEdit(form->parentWidget(), length, name);
    m_texts.push_back({e, field});
    // Both branches add a row with the edit in the field column. An empty caption leaves the label
    // column blank, so the edit reads as a continuation of the row above, as with the second
    // address lines.
    if (!caption.isEmpty())
        form->addRow(caption, e);
    else
        form->addRow(QString(), e);
    return e;
}

// Two text fields, for the name and chambers, both bound to the record.
QWidget* UpdateSystem::namePage()
{
    QFormLayout* form;
    QWidget* page = newPage(QStringLiteral("Name Settings"), form);
    addText(form, QStringLiteral("&Name"), &System::BARRISTERSNAME, 100, "BARRISTERSNAME");
    addText(form, QStringLiteral("&Chambers"), &System::CHAMBERS, 255, "CHAMBERS");
    return page;
}

QWidget* UpdateSystem::addressPage()
{
    QFormLayout* form;
    QWidget* page = newPage(QStringLiteral("Address Settings"), form);
    addText(form, QStringLiteral("&Street Address"), &System::ADDRESS1, 100, "ADDRESS1");
    // A line with no caption has no label to announce it, so it gets its own accessible name.
    addText(form, {}, &System::ADDRESS2, 100, "ADDRESS2")->setAccessibleName(QStringLiteral("Street Address line 2"));
    addText(form, QStringLiteral("S&uburb"), &System::SUBURB, 50, "SUBURB");
    addText(form, QStringLiteral("S&tate"), &System::STATE, 20, "STATE");
    addText(form, QStringLiteral("Post &Code"), &System::POSTCODE, 10, "POSTCODE");
    // The copy button sits between the street and postal blocks, so it reads as filling the postal
    // lines from the street lines above.
    auto* copy = new QPushButton(QStringLiteral("C&opy from Street Address"), page);
    connect(copy, &QPushButton::clicked, this, &UpdateSystem::copyStreetAddress);
    form->addRow(QString(), copy);
    addText(form, QStringLiteral("&Postal Address"), &System::POSTALADDRESS1, 100, "POSTALADDRESS1");
    addText(form, {}, &System::POSTALADDRESS2, 100, "POSTALADDRESS2")
        ->setAccessibleName(QStringLiteral("Postal Address line 2"));
    // The postal lines repeat the street captions with different mnemonic letters (S&uburb,
    // Su&burb), so each shortcut stays unique on the page. The accessible names tell the two
    // apart.
    addText(form, QStringLiteral("Su&burb"), &System::POSTALSUBURB, 50, "POSTALSUBURB")
        ->setAccessibleName(QStringLiteral("Postal Suburb"));
    addText(form, QStringLiteral("St&ate"), &System::POSTALSTATE, 20, "POSTALSTATE")
        ->setAccessibleName(QStringLiteral("Postal State"));
    addText(form, QStringLiteral("Post C&ode"), &System::POSTALPOSTCODE, 10, "POSTALPOSTCODE")
        ->setAccessibleName(QStringLiteral("Postal Post Code"));
    addText(form, QStringLiteral("&DX Number"), &System::DXNUMBER, 8, "DXNUMBER");
    addText(form, QStringLiteral("Subu&rb"), &System::DXSUBURB, 50, "DXSUBURB")
        ->setAccessibleName(QStringLiteral("DX Suburb"));
    return page;
}

// Phone, fax, email and web fields, all plain record text. The fax rows have no mnemonic.
QWidget* UpdateSystem::phonePage()
{
    QFormLayout* form;
    QWidget* page = newPage(QStringLiteral("Phone and Email Settings"), form);
    addText(form, QStringLiteral("Phone &1"), &System::PHONE1, 20, "PHONE1");
    addText(form, QStringLiteral("Phone &2"), &System::PHONE2, 20, "PHONE2");
    addText(form, QStringLiteral("Fax 1"), &System::FAX1, 20, "FAX1");
    addText(form, QStringLiteral("Fax 2"), &System::FAX2, 20, "FAX2");
    addText(form, QStringLiteral("&Email"), &System::EMAIL, 100, "EMAIL");
    addText(form, QStringLiteral("&Web Site"), &System::WWW, 100, "WWW");
    return page;
}

// Country, currency, language and tax fields, with two example labels under them.
QWidget* UpdateSystem::regionalPage()
{
    QFormLayout* form;
    QWidget* page = newPage(QStringLiteral("Regional Settings"), form);
    m_country = new QComboBox(page);
    m_country->setObjectName(QStringLiteral("COUNTRY"));
    // The country list is filled from CountryQueue as it stands when the page is built, so that
    // queue must be loaded before buildPages. An empty queue leaves the combo empty.
    for (const CountryQueueRow& row : CountryQueue)
        m_country->addItem(row.COUNTRY);
    form->addRow(QStringLiteral("C&ountry"), m_country);
    m_currency =
        dropCombo(page,
                  {QStringLiteral("$"), QStringLiteral("\u00a3"), QStringLiteral("\u00a5"), QStringLiteral("\u20ac")},
                  "CURRENCYSYMBOL", 20);
    form->addRow(QStringLiteral("C&urrency"), m_currency);
    m_language = dropList(page,
                          {QStringLiteral("English"), QStringLiteral("Francais"), QStringLiteral("Deutche"),
                           QStringLiteral("Espanol")},
                          "LANGUAGE");
    form->addRow(QStringLiteral("&Language"), m_language);
    m_taxType = dropCombo(page,
                          {QStringLiteral("GST"), QStringLiteral("VAT"), QStringLiteral("DDS"), QStringLiteral("HAC"),
                           QStringLiteral("IVA"), QStringLiteral("MVA"), QStringLiteral("PDV"), QStringLiteral("TVA"),
                           QStringLiteral("Tax")},
                          "TAXTYPE", 10);
    form->addRow(QStringLiteral("Tax T&ype"), m_taxType);
    // The tax rate is limited to 0 through 99.
    m_taxRate = new DecimalSpinBox(QStringLiteral("n-10.2"), Decimal(0), Decimal(99), page);
    m_taxRate->setObjectName(QStringLiteral("TAXRATE"));
    form->addRow(QStringLiteral("Tax &Rate"), m_taxRate);
    // This text only stands until ShowTaxExplanation rewrites it from the current currency, tax
    // word and rate.
    m_taxExample = new QLabel(QStringLiteral("Eg 10% Tax : $100 Ex-GST + $10 GST = $110"), page);
    m_taxExample->setAccessibleName(QStringLiteral("Tax example"));
    form->addRow(QString(), m_taxExample);
    // The date example starts blank. Its object name ties it to the "LOC:DATESTR" setting rather
    // than to a record field.
    m_dateExample = new QLabel(page);
    m_dateExample->setObjectName(QStringLiteral("LOC:DATESTR"));
    m_dateExample->setAccessibleName(QStringLiteral("Date example"));
    form->addRow(QString(), m_dateExample);

    // Uses activated rather than an index change, so only a choice made by the user runs
    // takeCountry. Setting the country from the stored record in code leaves the other regional
    // fields as loaded.
    connect(m_country, &QComboBox::activated, this, &UpdateSystem::takeCountry);
    // Any change to the currency text, the tax word or the rate refreshes the explanation. This
    // includes typing in the editable combos and every spin step.
    connect(m_currency, &QComboBox::currentTextChanged, this, &UpdateSystem::ShowTaxExplanation);
    connect(m_taxType, &QComboBox::currentTextChanged, this, &UpdateSystem::ShowTaxExplanation);
    connect(m_taxRate, &DecimalSpinBox::valueChanged, this, &UpdateSystem::ShowTaxExplanation);
    return page;
}

// The tax-ID field, the default-rate group, the rates and the defaults for new entries.
QWidget* UpdateSystem::businessPage()
{
    QFormLayout* form;
    QWidget* page = newPage(QStringLiteral("Business Settings"), form);
    addText(form, QStringLiteral("A&BN"), &System::ABN, 20, "ABN");
    auto* rates = new QGroupBox(QStringLiteral("Default Rates"), page);
    auto* ratesLayout = new QVBoxLayout(rates);
    // The button group is a plain QObject, not a widget, so it is parented to the form to be owned
    // and deleted with it.
    m_gstType = new QButtonGroup(this);
    const char* captions[] = {"GST Exclusive", "GST Inclusive", "GST Free"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QLatin1String(captions[i]), rates);
        // Buttons get ids 0, 1 and 2 in caption order, and m_gstTypeButtons keeps them at the same
        // indexes. A stored value can select a button either through the group's id or through the
        // array.
        m_gstType->addButton(b, i);
        m_gstTypeButtons[std::size_t(i)] = b;
        ratesLayout->addWidget(b);
    }
    form->addRow(rates);
    // The hourly and daily rates share one range, with a lower bound of 0, so a negative base rate
    // cannot be entered.
    m_hourlyRate = new DecimalSpinBox(QStringLiteral("n$17.2"), Decimal(0), Decimal(int64_t(99999999999), 2), page);
    m_hourlyRate->setObjectName(QStringLiteral("HOURLYBASERATE"));
    form->addRow(QStringLiteral("&Hourly Rate"), m_hourlyRate);
    m_dailyRate = new DecimalSpinBox(QStringLiteral("n$17.2"), Decimal(0), Decimal(int64_t(99999999999), 2), page);
    m_dailyRate->setObjectName(QStringLiteral("DAILYBASERATE"));
    form->addRow(QStringLiteral("&Daily Rate"), m_dailyRate);
    // Unlike the other rates, the interest rate range is symmetric around zero, so negative values
    // are allowed.
    m_interestRate =
        new DecimalSpinBox(QStringLiteral("n-10.2"), Decimal(int64_t(-9999999), 2), Decimal(int64_t(9999999), 2), page);
    m_interestRate->setObjectName(QStringLiteral("INTERESTRATE"));
    form->addRow(QStringLiteral("&Interest Rate"), m_interestRate);
    m_dueDateOffset = new QSpinBox(page);
    // The due-date offset is held to 0 through 255.
    m_dueDateOffset->setRange(0, 255);
    m_dueDateOffset->setObjectName(QStringLiteral("DUEDATEOFFSET"));
    form->addRow(QStringLiteral("D&ue Date Offset"), m_dueDateOffset);
    m_expenseType = dropList(page, kPaymentTypes, "DefaultExpenseType");
    form->addRow(QStringLiteral("Default &Expense Type"), m_expenseType);
    m_incomeType = dropList(page, kPaymentTypes, "DefaultIncomeType");
    form->addRow(QStringLiteral("Default In&come Type"), m_incomeType);
    // The profession list has a single entry, so it always shows that entry.
    m_industry = dropList(page, {QStringLiteral("Legal")}, "INDUSTRY");
    form->addRow(QStringLiteral("&Profession"), m_industry);
    m_quantityType = new QComboBox(page);
    m_quantityType->setObjectName(QStringLiteral("LOC:QUANTITYTYPE"));
    const std::pair<const char*, const char*> types[] = {{"hh:mm", "X"},
                                                         {"Hours", "H"},
                                                         {"Minutes", "M"},
                                                         {"Days", "D"},
                                                         {"Fixed", "F"}};
    // Each item shows a caption and carries a one-letter code as item data. The code, not the
    // caption or the index, is what identifies the choice. For example, "Hours" carries "H".
    for (const auto& [caption, code] : types)
        m_quantityType->addItem(QLatin1String(caption), QLatin1String(code));
    form->addRow(QStringLiteral("Default &Time Type"), m_quantityType);
    return page;
}

// Has two groups of the same kind. The defaults carry "LOC:" names and belong to the program
// settings; the lower group carries "FH:" names and edits the open data file's history entry.
QWidget* UpdateSystem::folderPage()
{
    QFormLayout* form;
    QWidget* page = newPage(QStringLiteral("Folder Location Settings"), form);

    auto* defaults = new QGroupBox(QStringLiteral("Default Folder Locations"), page);
    auto* defaultsForm = new QFormLayout(defaults);
    defaultsForm->addRow(
        new QLabel(QStringLiteral("These are the folders that will be used for any data file if nothing\n"
                                  "has been specified for the specific data file below."),
                   defaults));
    m_letterDirectory = lineEdit(defaults, 255, "LOC:LETTERDIRECTORY");
    auto* letterButton = pickButton(defaults, QStringLiteral("Select the Documents Folder"));
    addRow(defaultsForm, QStringLiteral("Doc&uments Folder"), m_letterDirectory, letterButton);
    m_templateDirectory = lineEdit(defaults, 255, "LOC:TEMPLATEDIRECTORY");
    auto* templateButton = pickButton(defaults, QStringLiteral("Select the Template Directory"));
    addRow(defaultsForm, QStringLiteral("Te&mplates Folder "), m_templateDirectory, templateButton);
    form->addRow(defaults);

    // The data-file group is kept as a member, unlike the defaults group, so code outside this
    // builder can reach the history entry's controls as one unit.
    m_dataFileGroup = new QGroupBox(QStringLiteral("Folder locations for this data file"), page);
    auto* fileForm = new QFormLayout(m_dataFileGroup);
    m_fileName = lineEdit(m_dataFileGroup, 255, "FH:FILENAME");
    auto* fileButton = pickButton(m_dataFileGroup, QStringLiteral("Select the data file"));
    auto* removeButton = new QPushButton(QStringLiteral("&Remove"), m_dataFileGroup);
    removeButton->setToolTip(QStringLiteral("Remove this data file from the history list."));
    removeButton->setObjectName(QStringLiteral("RemoveHistory"));
    // The data-file row extends the field-and-button layout with a third widget, the Remove
    // button. That is why it does not go through addRow.
    auto* fileRow = withButton(m_fileName, fileButton);
    fileRow->addWidget(removeButton);
    auto* filePrompt = new QLabel(QStringLiteral("Data &File Name"), m_dataFileGroup);
    // The buddy is the file name edit, so the mnemonic focuses the field and not the pick or
    // Remove button.
    filePrompt->setBuddy(m_fileName);
    fileForm->addRow(filePrompt, fileRow);
    m_description = lineEdit(m_dataFileGroup, 40, "FH:DESCRIPTION");
    fileForm->addRow(QStringLiteral("Descr&iption"), m_description);
    m_documentsFolder = lineEdit(m_dataFileGroup, 255, "FH:DOCUMENTSFOLDER");
    auto* documentsButton = pickButton(m_dataFileGroup, QStringLiteral("Select the Documents Folder"));
    addRow(fileForm, QStringLiteral("D&ocuments Folder"), m_documentsFolder, documentsButton);
    m_templateFolder = lineEdit(m_dataFileGroup, 255, "FH:TEMPLATEFOLDER");
    auto* templatesButton = pickButton(m_dataFileGroup, QStringLiteral("Select the Template Folder"));
    addRow(fileForm, QStringLiteral("Templates Fo&lder"), m_templateFolder, templatesButton);
    form->addRow(m_dataFileGroup);

    // Each lambda reads the member at click time and passes it with its own dialog title, so one
    // chooseFolder serves all four folder fields.
    connect(letterButton, &QPushButton::clicked, this,
            [this] { chooseFolder(m_letterDirectory, QStringLiteral("Select the Documents Folder")); });
    connect(templateButton, &QPushButton::clicked, this,
            [this] { chooseFolder(m_templateDirectory, QStringLiteral("Select the Template Directory")); });
    connect(fileButton, &QPushButton::clicked, this, &UpdateSystem::chooseDataFile);
    connect(removeButton, &QPushButton::clicked, this, &UpdateSystem::removeHistory);
    connect(documentsButton, &QPushButton::clicked, this,
            [this] { chooseFolder(m_documentsFolder, QStringLiteral("Select the Documents Folder")); });
    connect(templatesButton, &QPushButton::clicked, this,
            [this] { chooseFolder(m_templateFolder, QStringLiteral("Select the Template Folder")); });
    return page;
}

// Invoice and receipt template rows, how generated documents are saved, and how their folders and
// files are named.
QWidget* UpdateSystem::templatePage()
{
    QFormLayout* form;
    QWidget* page = newPage(QStringLiteral("Template Settings"), form);
    // The lambda captures page and form by reference. That is sound only because it is called
    // inside this function, and the connection it makes captures just `this` and the combo.
    const auto templateRow = [&](const QString& caption, const char* name, const QString& buttonName) {
        QComboBox* combo = dropCombo(page, kTemplates, name, 255);
        auto* button = pickButton(page, buttonName, false);
        addRow(form, caption, combo, button);
        // The combo pointer is copied into the connection, so each button opens the chooser for
        // its own row.
        connect(button, &QPushButton::clicked, this, [this, combo] { chooseTemplate(combo); });
        return combo;
    };
    m_invoiceTemplate = templateRow(QStringLiteral("&Invoice Template"), "INVOICETEMPLATE",
                                    QStringLiteral("Choose the invoice template"));
    m_receiptTemplate = templateRow(QStringLiteral("&Receipt Template"), "RECEIPTTEMPLATE",
                                    QStringLiteral("Choose the receipt template"));
    m_saveDocuments =
        dropList(page,
                 {QStringLiteral("Don't Save"), QStringLiteral("Prompt to Save"), QStringLiteral("Save Automatically")},
                 "SAVEDOCUMENTS");
    form->addRow(QStringLiteral("&Save Documents"), m_saveDocuments);
    m_trackDocuments = new QCheckBox(QStringLiteral("&Track Generated Documents"), page);
    m_trackDocuments->setObjectName(QStringLiteral("TRACKDOCUMENTS"));
    form->addRow(QString(), m_trackDocuments);
    m_directoryStrategy = dropList(page,
                                   {QStringLiteral("\"Matter\"\\First letter\\Matter name"),
                                    QStringLiteral("Solicitor\\Matter name"), QStringLiteral("Matter name")},
                                   "DIRECTORYSAVESTRATEGY");
    form->addRow(QStringLiteral("&Folder naming strategy"), m_directoryStrategy);
    m_documentStrategy =
        dropList(page,
                 {QStringLiteral("Matter name + Template name"), QStringLiteral("Template name"),
                  QStringLiteral("Matter name + Template name + Date"), QStringLiteral("Template name + Date")},
                 "DOCUMENTSAVESTRATEGY");
    form->addRow(QStringLiteral("File &naming strategy"), m_documentStrategy);
    // A change in the save choice runs updateDependents, so the controls that depend on saving can
    // follow the choice.
    connect(m_saveDocuments, &QComboBox::currentIndexChanged, this, &UpdateSystem::updateDependents);
    return page;
}

// One tab per statement text. Both local arrays must hold m_statements.size() entries, five each,
// since the loop indexes them by that count.
QWidget* UpdateSystem::statementPage()
{
    QFormLayout* form;
    QWidget* page = newPage(QStringLiteral("Statement Settings"), form);
    auto* tabs = new QTabWidget(page);
    const char* captions[] = {"Costs Agr.", "Inv 2", "Inv 3", "Inv 4", "Global Footer"};
    const char* names[] = {"FEEAGREEMENTSTATEMENT", "STATEMENT2", "STATEMENT3", "STATEMENT4", "STATEMENT5"};
    for (std::size_t i = 0; i < m_statements.size(); ++i) {
        auto* text = new QPlainTextEdit(tabs);
        // Each edit's object name is its record field, and the tab caption doubles as the
        // accessible name.
        text->setObjectName(QLatin1String(names[i]));
        text->setAccessibleName(QLatin1String(captions[i]));
        m_statements[i] = text;
        tabs->addTab(text, QLatin1String(captions[i]));
    }
    form->addRow(tabs);
    return page;
}

// Builds one grid row per account setting, with a caption, the account code, the account name and
// a picking button.
QWidget* UpdateSystem::accountPage()
{
    QFormLayout* form;
    QWidget* page = newPage(QStringLiteral("Account Settings"), form);
    form->addRow(new QLabel(QStringLiteral("CAUTION: Generally these values do not need to be changed!"), page));
    struct Row {
        const char* caption;
        int32_t System::*field;
        int mask;
    };
    // There are eleven rows. Each holds the System member the row edits and a mask that goes into
    // its AccountRow for chooseAccount. Several rows share a mask, such as the three earnings and
    // balancing accounts with 4.
    const Row rows[] = {
        {"Receivables", &System::RECEIVABLESACCOUNT, 1},
        {"Customer Receipts", &System::CUSTRECEIPTSACCOUNT, 32},
        {"Payables", &System::PAYABLESACCOUNT, 2},
        {"Current Earnings", &System::CURRENTEARNINGSACCOUNT, 4},
        {"Retained Earnings", &System::RETAINEDEARNINGSACCOUNT, 4},
        {"Historical Balancing", &System::HISTORICALBALANCINGACCOUNT, 4},
        {"Other Income", &System::INCOMEACCOUNT, 8},
        {"GST Payable", &System::GSTPAYABLEACCOUNT, 2},
        {"Consultancy Income", &System::CONSULTANCYACCOUNT, 8},
        {"Disbursements", &System::DISBURSEMENTACCOUNT, 16},
        {"Bad Debts", &System::BADDEBTACCOUNT, 16},
    };
    auto* grid = new QGridLayout;
    int line = 0;
    for (const Row& r : rows) {
        auto* prompt = new QLabel(QLatin1String(r.caption), page);
        auto* code = new QLabel(page);
        // Widths are set in average characters of the form's font: 8 for the code and 40 for the
        // name. The labels keep their size even before any account is shown.
        code->setMinimumWidth(fontMetrics().averageCharWidth() * 8);
        auto* name = new QLabel(page);
        name->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
        auto* button = pickButton(page, QStringLiteral("Select the %1 account").arg(QLatin1String(r.caption)), false);
        // The captions carry no mnemonic, so the buddy mainly links each caption to its button for
        // accessibility.
        prompt->setBuddy(button);
        grid->addWidget(prompt, line, 0);
        grid->addWidget(code, line, 1);
        grid->addWidget(name, line, 2);
        grid->addWidget(button, line, 3);
        // The GST Payable caption is kept so code outside this builder can reach that one prompt.
        if (r.field == &System::GSTPAYABLEACCOUNT)
            m_gstPayablePrompt = prompt;
        m_accounts.push_back({r.field, r.mask, code, name});
        // The connection stores an index, not a reference. Later push_back calls can reallocate
        // m_accounts and move earlier rows, while the index still finds the right row at click
        // time.
        const std::size_t index = m_accounts.size() - 1;
        connect(button, &QPushButton::clicked, this, [this, index] { chooseAccount(m_accounts[index]); });
        ++line;
    }
    form->addRow(grid);
    return page;
}

// Three groups: window wallpaper or background colour, two font choices with samples, and the
// button-style check boxes.
QWidget* UpdateSystem::appearancePage()
{
    QFormLayout* form;
    QWidget* page = newPage(QStringLiteral("Appearance Settings"), form);

    auto* look = new QGroupBox(QStringLiteral("Default Window Appearance"), page);
    auto* lookForm = new QFormLayout(look);
    m_useWallpaper = dropList(look,
                              {QStringLiteral("Default"), QStringLiteral("None"), QStringLiteral("Graphic"),
                               QStringLiteral("Colour")},
                              "LOC:USEWALLPAPER");
    lookForm->addRow(QStringLiteral("&Use Wallpaper"), m_useWallpaper);
    m_wallpaperState = new QComboBox(look);
    m_wallpaperState->setObjectName(QStringLiteral("LOC:WALLPAPERSTATE"));
    // Item data holds the stored word, which can differ from what is shown. For example, "Centre"
    // shows but carries "Center".
    m_wallpaperState->addItem(QStringLiteral("Tile"), QStringLiteral("Tile"));
    m_wallpaperState->addItem(QStringLiteral("Centre"), QStringLiteral("Center"));
    m_wallpaperState->addItem(QStringLiteral("Stretch"), QStringLiteral("Stretch"));
    lookForm->addRow(QStringLiteral("&Tile/Centre/Stretch"), m_wallpaperState);
    m_backgroundBox = colourBox(look, QStringLiteral("Background Colour"));
    m_backgroundButton = pickButton(look, QStringLiteral("Select the background colour for each window"), false);
    auto* backgroundRow = new QHBoxLayout;
    backgroundRow->addWidget(m_backgroundBox);
    backgroundRow->addWidget(m_backgroundButton);
    backgroundRow->addStretch();
    // The background and wallpaper prompts are members, so code outside this builder can reach
    // them together with their fields and buttons.
    m_backgroundPrompt = new QLabel(QStringLiteral("Background Colour"), look);
    m_backgroundPrompt->setBuddy(m_backgroundButton);
    lookForm->addRow(m_backgroundPrompt, backgroundRow);
    m_wallpaper = lineEdit(look, 255, "LOC:WALLPAPER");
    m_wallpaperButton = pickButton(look, QStringLiteral("Select the Wallpaper"));
    m_wallpaperPrompt = new QLabel(QStringLiteral("&Wallpaper"), look);
    m_wallpaperPrompt->setBuddy(m_wallpaper);
    lookForm->addRow(m_wallpaperPrompt, withButton(m_wallpaper, m_wallpaperButton));
    form->addRow(look);

    auto* fonts = new QGroupBox(QStringLiteral("Fonts"), page);
    auto* fontGrid = new QGridLayout(fonts);
    auto* listFont = new QPushButton(QStringLiteral("&List/Window Font"), fonts);
    m_listFontSample = new QLabel(QStringLiteral("This is what the list font will look like."), fonts);
    auto* additionalFont = new QPushButton(QStringLiteral("&Additional Text Font"), fonts);
    m_additionalFontSample = new QLabel(QStringLiteral("This is what the additional text font will look like."), fonts);
    fontGrid->addWidget(listFont, 0, 0);
    fontGrid->addWidget(m_listFontSample, 0, 1);
    fontGrid->addWidget(additionalFont, 1, 0);
    fontGrid->addWidget(m_additionalFontSample, 1, 1);
    form->addRow(fonts);

    auto* buttons = new QGroupBox(QStringLiteral("Buttons"), page);
    auto* buttonsLayout = new QVBoxLayout(buttons);
    m_mouseOver = new QCheckBox(QStringLiteral("&Mouse Over Buttons"), buttons);
    m_mouseOver->setObjectName(QStringLiteral("LOC:MOUSEOVER"));
    m_swapImages = new QCheckBox(QStringLiteral("S&wap Button Images"), buttons);
    m_swapImages->setObjectName(QStringLiteral("LOC:SWAPIMAGES"));
    m_flatButtons = new QCheckBox(QStringLiteral("&Flat Buttons"), buttons);
    m_flatButtons->setObjectName(QStringLiteral("LOC:FLATBUTTONS"));
    for (QCheckBox* b : {m_mouseOver, m_swapImages, m_flatButtons})
        buttonsLayout->addWidget(b);
    form->addRow(buttons);

    // Changing the wallpaper mode runs updateDependents, while a change in tile, centre or stretch
    // only redraws the wallpaper preview.
    connect(m_useWallpaper, &QComboBox::currentIndexChanged, this, &UpdateSystem::updateDependents);
    connect(m_wallpaperState, &QComboBox::currentIndexChanged, this, &UpdateSystem::ShowWallpaper);
    connect(m_wallpaperButton, &QPushButton::clicked, this, &UpdateSystem::chooseWallpaper);
    connect(m_backgroundButton, &QPushButton::clicked, this, &UpdateSystem::chooseBackground);
    // The font lambdas pass the m_settings member itself, so the dialog result lands straight in
    // the settings being edited, along with the label that samples it.
    connect(listFont, &QPushButton::clicked, this,
            [this] { chooseFont(m_settings.listFont, m_listFontSample, QStringLiteral("Select Font for Lists")); });
    connect(additionalFont, &QPushButton::clicked, this, [this] {
        chooseFont(m_settings.additionalTextFont, m_additionalFontSample,
                   QStringLiteral("Select Font for Additional Text Window"));
    });
    // Either check box re-initialises the button graphics with both current states, so the form's
    // own buttons follow the choice at once.
    const auto buttonLook = [this] { m_buttons.Init(m_mouseOver->isChecked(), m_swapImages->isChecked()); };
    connect(m_mouseOver, &QCheckBox::toggled, this, buttonLook);
    connect(m_swapImages, &QCheckBox::toggled, this, buttonLook);
    return page;
}

// Seven meeting types, each with a colour swatch and a change button, plus a reset button, a
// reminder check box and the time increment.
QWidget* UpdateSystem::diaryPage()
{
    QFormLayout* form;
    QWidget* page = newPage(QStringLiteral("Diary Settings"), form);
    auto* types = new QGroupBox(QStringLiteral("Meeting Type"), page);
    auto* grid = new QGridLayout(types);
    const char* captions[] = {"Conferences", "Meetings",  "Court Dates", "Preparation",
                              "Phone Calls", "Reminders", "Other"};
    // Captions, swatches and type numbers share the index i, 0 to 6. The lambda copies i, so each
    // button passes its own type to chooseDiaryColour.
    for (int i = 0; i < 7; ++i) {
        const QString caption = QLatin1String(captions[i]);
        auto* prompt = new QLabel(caption, types);
        m_diaryBoxes[std::size_t(i)] = colourBox(types, caption);
        auto* change = new QPushButton(QStringLiteral("Change Colour"), types);
        change->setAccessibleName(QStringLiteral("Change Colour of ") + caption);
        prompt->setBuddy(change);
        grid->addWidget(prompt, i, 0);
        grid->addWidget(m_diaryBoxes[std::size_t(i)], i, 1);
        grid->addWidget(change, i, 2);
        connect(change, &QPushButton::clicked, this, [this, i] { chooseDiaryColour(i); });
    }
    auto* reset = new QPushButton(QStringLiteral("&Reset to Default Colours"), types);
    // The reset button goes in row 7, below the seven type rows, and spans all three columns.
    grid->addWidget(reset, 7, 0, 1, 3);
    connect(reset, &QPushButton::clicked, this, &UpdateSystem::resetDiaryColours);
    form->addRow(types);
    m_checkReminders = new QCheckBox(QStringLiteral("&Show Reminders"), page);
    m_checkReminders->setObjectName(QStringLiteral("LOC:CHECKREMINDERS"));
    form->addRow(QString(), m_checkReminders);
    m_timeIncrement = new QComboBox(page);
    m_timeIncrement->setObjectName(QStringLiteral("LOC:TIMEINCREMENT"));
    const std::pair<const char*, int> increments[] = {{"5 minutes", 5},
                                                      {"10 minutes", 10},
                                                      {"15 minutes", 15},
                                                      {"30 minutes", 30},
                                                      {"1 hour", 60}};
    // Each increment's item data is its length in minutes, so "1 hour" carries 60.
    for (const auto& [caption, minutes] : increments)
        m_timeIncrement->addItem(QLatin1String(caption), minutes);
    form->addRow(QStringLiteral("&Time Increment"), m_timeIncrement);
    return page;
}

// Four sync switches, the sync interval and the account fields, all inside one untitled group.
QWidget* UpdateSystem::outlookPage()
{
    QFormLayout* form;
    QWidget* page = newPage(QStringLiteral("Outlook Synchronisation"), form);
    m_outlookGroup = new QGroupBox(page);
    auto* layout = new QVBoxLayout(m_outlookGroup);
    const char* captions[] = {"Synchronise &Appointments", "Synchronise &Contacts", "Synchronise &Tasks",
                              "Synchronise &Matters"};
    // The "FH:" names tie these switches to the open data file's history entry, not to the program
    // settings.
    const char* names[] = {"FH:SYNCAPPOINTMENTS", "FH:SYNCCONTACTS", "FH:SYNCTASKS", "FH:SYNCMATTERS"};
    for (std::size_t i = 0; i < m_sync.size(); ++i) {
        m_sync[i] = new QCheckBox(QLatin1String(captions[i]), m_outlookGroup);
        m_sync[i]->setObjectName(QLatin1String(names[i]));
        layout->addWidget(m_sync[i]);
    }
    auto* often = new QHBoxLayout;
    m_howOften = new QSpinBox(m_outlookGroup);
    // The upper bound is 1440 minutes a day times 366 days, which is 527040 minutes. The lower
    // bound of 0 is the manual setting explained by the label below.
    m_howOften->setRange(0, 1440 * 366);
    m_howOften->setObjectName(QStringLiteral("FH:HOWOFTENMINUTES"));
    auto* oftenPrompt = new QLabel(QStringLiteral("Synchronise &How Often"), m_outlookGroup);
    oftenPrompt->setBuddy(m_howOften);
    often->addWidget(oftenPrompt);
    often->addWidget(m_howOften);
    often->addWidget(new QLabel(QStringLiteral("minutes"), m_outlookGroup));
    often->addStretch();
    layout->addLayout(often);
    layout->addWidget(new QLabel(QStringLiteral("0 minutes means - synchronise manually"), m_outlookGroup));
    layout->addWidget(
        new QLabel(QStringLiteral("Note: Only one Outlook calendar can be\nsynchronised with each Zarn data file."),
                   m_outlookGroup));
    // The account fields are placed inside the same group, so whatever is done to the group, such
    // as disabling it, applies to them as well.
    m_account = new StoreAccountFields(m_outlookGroup);
    layout->addWidget(m_account);
    form->addRow(m_outlookGroup);
    return page;
}

// Backup options. The email group sits inside the backup-types group, and the SMTP group sits
// inside the email group. In Qt, disabling an outer group also disables every control inside it.
QWidget* UpdateSystem::backupPage()
{
    QFormLayout* form;
    QWidget* page = newPage(QStringLiteral("Backup Settings"), form);
    m_backupOnExit = new QCheckBox(QStringLiteral("Backup when &exiting system"), page);
    m_backupOnExit->setObjectName(QStringLiteral("LOC:BACKUPONEXIT"));
    form->addRow(m_backupOnExit);

    m_backupTypes = new QGroupBox(QStringLiteral("Backup Types"), page);
    auto* types = new QVBoxLayout(m_backupTypes);
    m_backupTemplates = new QCheckBox(QStringLiteral("Include &templates when backing up"), m_backupTypes);
    m_backupTemplates->setObjectName(QStringLiteral("LOC:BACKUPTEMPLATES"));
    m_backupDataDir = new QCheckBox(QStringLiteral("Make copy in &same folder"), m_backupTypes);
    m_backupDataDir->setObjectName(QStringLiteral("LOC:BACKUPDATADIR"));
    m_backupOtherDir = new QCheckBox(QStringLiteral("Make copy in &another folder"), m_backupTypes);
    m_backupOtherDir->setObjectName(QStringLiteral("LOC:BACKUPOTHERDIR"));
    m_backupDirectory = lineEdit(m_backupTypes, 255, "LOC:BACKUPDIRECTORY");
    m_backupDirectory->setAccessibleName(QStringLiteral("Backup folder"));
    m_backupDirectoryButton = pickButton(m_backupTypes, QStringLiteral("Select the Data Directory"));
    // The CD-burning folder of the original has no counterpart here; its
    // digit is kept in BackUpWhere as read.
    m_backupEmail = new QCheckBox(QStringLiteral("Send to &Email Address"), m_backupTypes);
    m_backupEmail->setObjectName(QStringLiteral("LOC:BACKUPEMAIL"));
    types->addWidget(m_backupTemplates);
    types->addWidget(m_backupDataDir);
    types->addWidget(m_backupOtherDir);
    types->addLayout(withButton(m_backupDirectory, m_backupDirectoryButton));
    types->addWidget(m_backupEmail);

    m_emailGroup = new QGroupBox(m_backupTypes);
    auto* emailForm = new QFormLayout(m_emailGroup);
    m_emailAddress = lineEdit(m_emailGroup, 255, "LOC:EMAILADDRESS");
    emailForm->addRow(QStringLiteral("Send &To "), m_emailAddress);
    m_sendDirectly = new QCheckBox(QStringLiteral("&Don't use my email program, send it directly"), m_emailGroup);
    m_sendDirectly->setObjectName(QStringLiteral("LOC:DONTUSEMYEMAILPROGRAM"));
    emailForm->addRow(m_sendDirectly);
    m_smtpGroup = new QGroupBox(m_emailGroup);
    auto* smtpForm = new QFormLayout(m_smtpGroup);
    m_smtpServer = lineEdit(m_smtpGroup, 255, "LOC:SMTPSERVER");
    smtpForm->addRow(QStringLiteral("SMTP Se&rver"), m_smtpServer);
    m_smtpPort = new QSpinBox(m_smtpGroup);
    // The port range 0 to 65535 covers every TCP port number.
    m_smtpPort->setRange(0, 65535);
    m_smtpPort->setObjectName(QStringLiteral("LOC:SMTPPORT"));
    smtpForm->addRow(QStringLiteral("&Port"), m_smtpPort);
    m_smtpUserName = lineEdit(m_smtpGroup, 50, "LOC:SMTPUSERNAME");
    smtpForm->addRow(QStringLiteral("&Username"), m_smtpUserName);
    m_smtpPassword = lineEdit(m_smtpGroup, 255, "LOC:SMTPPASSWORD");
    // Password echo mode masks the text on screen. The edit still holds the plain text.
    m_smtpPassword->setEchoMode(QLineEdit::Password);
    smtpForm->addRow(QStringLiteral("Pass&word"), m_smtpPassword);
    m_smtpFrom = lineEdit(m_smtpGroup, 255, "LOC:SMTPFROM");
    smtpForm->addRow(QStringLiteral("&From Email"), m_smtpFrom);
    emailForm->addRow(m_smtpGroup);
    types->addWidget(m_emailGroup);
    form->addRow(m_backupTypes);

    auto* now = new QPushButton(QStringLiteral("&Backup Now"), page);
    form->addRow(QString(), now);

    // These four switches decide which other backup controls apply, so toggling any of them runs
    // updateDependents.
    for (QCheckBox* b : {m_backupOnExit, m_backupOtherDir, m_backupEmail, m_sendDirectly})
        connect(b, &QCheckBox::toggled, this, &UpdateSystem::updateDependents);
    connect(m_backupDirectoryButton, &QPushButton::clicked, this,
            [this] { chooseFolder(m_backupDirectory, QStringLiteral("Select the Data Directory")); });
    connect(now, &QPushButton::clicked, this, &UpdateSystem::backupNow);
    return page;
}

// A single button that restores the additional text window's position.
QWidget* UpdateSystem::miscellaneousPage()
{
    QFormLayout* form;
    QWidget* page = newPage(QStringLiteral("Miscellaneous Settings"), form);
    auto* restore = new QPushButton(QStringLiteral("&Restore Additional Text Position"), page);
    connect(restore, &QPushButton::clicked, this, &UpdateSystem::restoreAdditionalTextPosition);
    form->addRow(restore);
    return page;
}

} // namespace zarn
