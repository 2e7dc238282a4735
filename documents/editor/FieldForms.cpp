/*
 * Holds the two forms used in template editing and the functions that run them. FormatVariable
 * builds a picture from a Type choice and one tab of choices per type. Every control change calls
 * rebuild, which reads all controls, builds the picture, shows it with an example and leaves only
 * the chosen type's tab; Save keeps the picture, in token form when asked. LetterUpdateField edits
 * one Fields row, with "..." opening FormatVariable for the default format, and writes the row in
 * its own transaction on Save. RunLetterUpdateField checks request and rights, fetches the row,
 * then deletes it after a question or runs the form.
 */
#include "documents/editor/FieldForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dictionary/WriteTransaction.h"
#include "framework/security/AccessRightsClass.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// setCurrentText on an uneditable box selects the item with that text; a text not among the items
// leaves the first item chosen.
QComboBox* comboOf(QWidget* parent, const QString& name, const QStringList& items, const QString& current)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    box->setCurrentText(current);
    return box;
}

} // namespace

FormatVariable::FormatVariable(ThreadContext& ctx, bool tokenForm, QWidget* parent)
    : AppFormManager(QStringLiteral("LetterFormatVariable"), ctx, parent), m_tokenForm(tokenForm)
{
    setWindowTitle(QStringLiteral("Format Variable"));
    setHelpTopic(QStringLiteral("editingatemplate"));
    // A default-built PictureChoices gives every control its starting value.
    const PictureChoices c;
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    m_type = comboOf(this, QStringLiteral("Type"), {"Date", "Time", "Number"}, c.type);
    top->addRow(QStringLiteral("&Type"), m_type);
    layout->addLayout(top);

    m_tabs = new QTabWidget(this);
    // The three pages are made once and reused; rebuild moves them in and out of the tab widget.
    for (QWidget*& page : m_pages)
        page = new QWidget(m_tabs);

    auto* date = new QFormLayout(m_pages[0]);
    // The object names are the keys rebuild looks each box up by through choice, so the names here
    // and there must match, spelling included.
    date->addRow(QStringLiteral("Format"),
                 comboOf(m_pages[0], QStringLiteral("DateFormat"), dateFormats(), c.dateFormat));
    date->addRow(QStringLiteral("Separator"),
                 comboOf(m_pages[0], QStringLiteral("DateSeperator"), separatorChoices(), c.dateSeparator));
    date->addRow(QStringLiteral("Leading"),
                 comboOf(m_pages[0], QStringLiteral("DateLeading"), leadingChoices(), c.dateLeading));
    m_dateBlank = new QCheckBox(QStringLiteral("Blank when Zero"), m_pages[0]);
    date->addRow(m_dateBlank);

    auto* time = new QFormLayout(m_pages[1]);
    time->addRow(QStringLiteral("Format"),
                 comboOf(m_pages[1], QStringLiteral("TimeFormat"), timeFormats(), c.timeFormat));
    time->addRow(QStringLiteral("Separator"),
                 comboOf(m_pages[1], QStringLiteral("TimeSeperator"), separatorChoices(), c.timeSeparator));
    time->addRow(QStringLiteral("Leading"),
                 comboOf(m_pages[1], QStringLiteral("TimeLeading"), leadingChoices(), c.timeLeading));
    m_timeBlank = new QCheckBox(QStringLiteral("Blank when Zero"), m_pages[1]);
    time->addRow(m_timeBlank);

    auto* number = new QFormLayout(m_pages[2]);
    m_size = new QSpinBox(m_pages[2]);
    m_size->setRange(1, 30);
    m_size->setValue(c.numberSize);
    number->addRow(QStringLiteral("Size"), m_size);
    m_places = new QSpinBox(m_pages[2]);
    m_places->setRange(0, 15);
    m_places->setValue(c.numberPlaces);
    number->addRow(QStringLiteral("Decimal Digits"), m_places);
    number->addRow(QStringLiteral("Currency"), comboOf(m_pages[2], QStringLiteral("NumberCurrency"),
                                                       {"None", "Leading", "Trailing"}, c.numberCurrency));
    m_symbol = new QLineEdit(m_pages[2]);
    m_symbol->setMaxLength(1);
    m_symbol->setObjectName(QStringLiteral("NumberCurrencySymbol"));
    number->addRow(QStringLiteral("Symbol"), m_symbol);
    number->addRow(QStringLiteral("Negative Sign"),
                   comboOf(m_pages[2], QStringLiteral("NumberNegativeSign"),
                           {"Brackets", "Leading", "Trailing", "None"}, c.numberNegativeSign));
    number->addRow(QStringLiteral("Decimal Separator"), comboOf(m_pages[2], QStringLiteral("NumberSeperator"),
                                                                {"Period", "Comma", "None"}, c.numberDecimal));
    number->addRow(QStringLiteral("Leading"), comboOf(m_pages[2], QStringLiteral("NumberLeading"),
                                                      {"Clip", "Zero", "Space", "Asterisk"}, c.numberLeading));
    number->addRow(QStringLiteral("Grouping"), comboOf(m_pages[2], QStringLiteral("NumberGrouping"),
                                                       {"Comma", "Period", "Space"}, c.numberGrouping));
    m_numberBlank = new QCheckBox(QStringLiteral("Blank When Zero"), m_pages[2]);
    number->addRow(m_numberBlank);
    layout->addWidget(m_tabs);

    auto* result = new QFormLayout;
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Picture"));
    m_example = new QLabel(this);
    m_example->setObjectName(QStringLiteral("Example"));
    m_example->setMinimumWidth(fontMetrics().averageCharWidth() * 24);
    result->addRow(QStringLiteral("Picture"), m_picture);
    result->addRow(QStringLiteral("Example"), m_example);
    layout->addLayout(result);
    m_save = addSaveCancelRow(layout, &m_cancel);

    // findChildren searches all descendants, so this reaches the Type box and every box on the
    // three pages under the tab widget.
    for (QComboBox* box : findChildren<QComboBox*>())
        connect(box, &QComboBox::currentTextChanged, this, &FormatVariable::rebuild);
    for (QCheckBox* box : {m_dateBlank, m_timeBlank, m_numberBlank})
        connect(box, &QCheckBox::toggled, this, &FormatVariable::rebuild);
    for (QSpinBox* box : {m_size, m_places})
        connect(box, &QSpinBox::valueChanged, this, &FormatVariable::rebuild);
    // textEdited fires only on the user's typing, not on the setText rebuild does, so writing the
    // symbol back does not call rebuild again.
    connect(m_symbol, &QLineEdit::textEdited, this, &FormatVariable::rebuild);
    connect(m_save, &QPushButton::clicked, this, &FormatVariable::takeSave);
    // Cancel clears the result so no earlier picture survives it.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_result.clear(); });
    // The first rebuild fills Picture and Example and leaves only the starting type's tab showing.
    rebuild();
}

FormatVariable::~FormatVariable() = default;

QComboBox* FormatVariable::choice(const QString& objectName) const
{
    // Finds a combo box by its object name among all descendants of the form.
    return findChild<QComboBox*>(objectName);
}

void FormatVariable::rebuild()
{
    // All choices are read afresh each time, from every tab, whichever type is chosen.
    PictureChoices& c = m_choices;
    c.type = m_type->currentText();
    c.dateFormat = choice(QStringLiteral("DateFormat"))->currentText();
    c.dateSeparator = choice(QStringLiteral("DateSeperator"))->currentText();
    c.dateLeading = choice(QStringLiteral("DateLeading"))->currentText();
    c.dateBlankWhenZero = m_dateBlank->isChecked();
    c.timeFormat = choice(QStringLiteral("TimeFormat"))->currentText();
    c.timeSeparator = choice(QStringLiteral("TimeSeperator"))->currentText();
    c.timeLeading = choice(QStringLiteral("TimeLeading"))->currentText();
    c.timeBlankWhenZero = m_timeBlank->isChecked();
    c.numberSize = m_size->value();
    c.numberPlaces = m_places->value();
    c.numberCurrency = choice(QStringLiteral("NumberCurrency"))->currentText();
    c.numberCurrencySymbol = m_symbol->text();
    c.numberNegativeSign = choice(QStringLiteral("NumberNegativeSign"))->currentText();
    c.numberDecimal = choice(QStringLiteral("NumberSeperator"))->currentText();
    c.numberLeading = choice(QStringLiteral("NumberLeading"))->currentText();
    c.numberGrouping = choice(QStringLiteral("NumberGrouping"))->currentText();
    c.numberBlankWhenZero = m_numberBlank->isChecked();
    const QString picture = buildPicture(c);
    // c was just filled from the symbol box, so the box is rewritten only when buildPicture
    // changed the symbol in c.
    if (m_symbol->text() != c.numberCurrencySymbol)
        m_symbol->setText(c.numberCurrencySymbol);
    m_picture->setText(picture);
    m_example->setText(pictureExample(picture));

    // Only the chosen type's tab shows.
    static const char* const titles[] = {"Date", "Time", "Number and Currency"};
    // Any type but Time or Number shows the Date page, index 0.
    const int shown = c.type == u"Time" ? 1 : c.type == u"Number" ? 2 : 0;
    // The tabs are rebuilt only when the chosen page is not already the one tab; removeTab leaves
    // the page widgets for later reuse.
    if (m_tabs->count() != 1 || m_tabs->widget(0) != m_pages[shown]) {
        while (m_tabs->count() > 0)
            m_tabs->removeTab(0);
        m_tabs->addTab(m_pages[shown], QString::fromLatin1(titles[shown]));
    }
    for (int i = 0; i < 3; ++i)
        m_pages[i]->setVisible(i == shown);
}

void FormatVariable::takeSave()
{
    // rebuild runs first so the saved picture matches the controls as they stand at the click.
    rebuild();
    const QString picture = m_picture->text();
    // In token form the picture goes through tokenFormOf; otherwise it is kept as shown.
    m_result = m_tokenForm ? tokenFormOf(picture) : picture;
    TakeCompleted();
}

QString LetterFormatVariable(ThreadContext& ctx, bool tokenForm, QWidget* parent)
{
    // The form runs as a Change, and the caller's request is restored before returning.
    const Request request = ctx.GlobalRequest;
    ctx.GlobalRequest = Request::Change;
    FormatVariable form(ctx, tokenForm, parent);
    const bool completed = form.Run() == Response::Completed;
    ctx.GlobalRequest = request;
    // Any ending but Completed, Cancel included, answers an empty text.
    return completed ? form.result() : QString();
}

LetterUpdateField::LetterUpdateField(ThreadContext& ctx, const Fields& record, QWidget* parent)
    : AppFormManager(QStringLiteral("LetterUpdateField"), ctx, parent), m_record(record)
{
    setWindowTitle(QStringLiteral("Letter Field"));
    setHelpTopic(QStringLiteral("templateediting"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Each entry's limit matches what parseFieldCatalogue allows for the field: 35, 255, 20 and 60
    // characters.
    const auto entry = [this](const char* name, int max, int width) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(max);
        e->setMinimumWidth(fontMetrics().averageCharWidth() * width);
        return e;
    };
    m_name = entry("Name", 35, 35);
    m_formula = entry("Formula", 255, 60);
    m_format = entry("DefaultFormat", 20, 20);
    m_description = entry("Description", 60, 60);
    m_formatButton = new QPushButton(QStringLiteral("..."), this);
    m_formatButton->setToolTip(QStringLiteral("Build the default format"));
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(m_format);
    formatRow->addWidget(m_formatButton);
    formatRow->addStretch(1);
    form->addRow(QStringLiteral("&Name"), m_name);
    form->addRow(QStringLiteral("&Formula"), m_formula);
    auto* formatLabel = new QLabel(QStringLiteral("Default F&ormat"), this);
    // The format's row holds a layout rather than the entry, so its label is made by hand with a
    // buddy to keep Alt+O focusing the entry.
    formatLabel->setBuddy(m_format);
    form->addRow(formatLabel, formatRow);
    form->addRow(QStringLiteral("&Description"), m_description);
    layout->addLayout(form);
    m_save = addSaveCancelRow(layout, &m_cancel);
    connect(m_save, &QPushButton::clicked, this, &LetterUpdateField::save);
    connect(m_formatButton, &QPushButton::clicked, this, &LetterUpdateField::chooseFormat);
}

LetterUpdateField::~LetterUpdateField() = default;

Level LetterUpdateField::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    if (request() == Request::Insert) {
        // The record is cleared and its number drawn before the form opens.
        const Fields blank = context().file<Fields>().prime();
        m_record = blank;
    }
    m_name->setText(m_record.Name);
    m_formula->setText(m_record.FORMULA);
    m_format->setText(m_record.DEFAULTFORMAT);
    m_description->setText(m_record.Description);
    // Only View makes the entries read-only and disables "..."; Insert and Change both edit.
    const bool readOnly = request() == Request::View;
    for (QLineEdit* e : {m_name, m_formula, m_format, m_description})
        e->setReadOnly(readOnly);
    m_formatButton->setEnabled(!readOnly);
    return Level::Done;
}

void LetterUpdateField::chooseFormat()
{
    // The picture is asked for in display form, and a blank answer, as a cancel gives, leaves the
    // format as it was.
    const QString picture = LetterFormatVariable(context(), false, this);
    if (!picture.trimmed().isEmpty())
        m_format->setText(picture);
}

void LetterUpdateField::save()
{
    // In View, Save only closes the form as cancelled and writes nothing.
    if (request() == Request::View) {
        TakeCancelled();
        return;
    }
    Fields r = m_record;
    r.Name = m_name->text();
    r.FORMULA = m_formula->text();
    r.DEFAULTFORMAT = m_format->text();
    r.Description = m_description->text();
    // The contact prompt is not on the form and stays as it was. The
    // catalogue is a file of its own, so it is written in its own transaction.
    auto& fm = context().file<Fields>();
    WriteTransaction tx(context(), Fields::table());
    // A transaction that failed to start skips the write and is reported below with its status.
    Status s = tx.status();
    if (s)
        s = request() == Request::Insert ? fm.insert(r) : fm.update(m_record, r);
    if (s)
        s = tx.commit();
    // A failure keeps the form open with the message, titled by the form when the status has no
    // title, and puts focus on Name.
    if (!s) {
        showMessage(s.title.isEmpty() ? windowTitle() : s.title, s.message, Icon::Exclamation);
        m_name->setFocus();
        return;
    }
    // m_record takes the saved values before the form completes.
    m_record = r;
    TakeCompleted();
}

Response RunLetterUpdateField(ThreadContext& ctx, Request request, int32_t code, QWidget* parent)
{
    // Set first, so every early return answers Cancelled.
    ctx.GlobalResponse = Response::Cancelled;
    // Only Insert, Change, Delete and View are handled; any other request is cancelled at once.
    if (request != Request::Insert && request != Request::Change && request != Request::Delete
        && request != Request::View)
        return ctx.GlobalResponse;
    // Insert, Change and Delete need the right to edit fields; View does not.
    if (request == Request::Insert && !mayEditFields())
        return ctx.GlobalResponse;
    Fields record;
    if (request != Request::Insert) {
        if (request != Request::View && !mayEditFields())
            return ctx.GlobalResponse;
        auto& fm = ctx.file<Fields>();
        std::optional<Fields> stored;
        // The row is fetched by its code; a read error is shown, and a code that finds no row
        // cancels silently.
        if (Status s = fm.fetch(stored, Fields::OrderKey, {code}); !s) {
            showFileError(s);
            return ctx.GlobalResponse;
        }
        if (!stored)
            return ctx.GlobalResponse;
        record = *stored;
    }
    // Delete never opens the form: it asks, removes the row in its own transaction and completes.
    if (request == Request::Delete) {
        // Only Yes goes on; No, the default, cancels.
        if (ask(QStringLiteral("Delete Record"),
                QStringLiteral("You have selected to delete the record starting with :|") + record.Name.trimmed()
                    + QStringLiteral("|Are you sure you want to delete this record?"),
                Icon::Exclamation, Button::Yes | Button::No, Button::No)
            != Button::Yes)
            return ctx.GlobalResponse;
        WriteTransaction tx(ctx, Fields::table());
        Status s = tx.status();
        if (s)
            s = ctx.file<Fields>().remove(record);
        if (s)
            s = tx.commit();
        if (!s) {
            showFileError(s);
            return ctx.GlobalResponse;
        }
        ctx.GlobalResponse = Response::Completed;
        return ctx.GlobalResponse;
    }
    // The request is set on the context for the form's run and restored after; the form's response
    // becomes the global response too.
    const Request before = ctx.GlobalRequest;
    ctx.GlobalRequest = request;
    LetterUpdateField form(ctx, record, parent);
    const Response response = form.Run();
    ctx.GlobalRequest = before;
    ctx.GlobalResponse = response;
    return response;
}

bool mayEditFields()
{
    // Access to the Letters area allows editing; without it the denial is reported and false
    // answered.
    if ((GlobalSecurity().GetPermissions(Area::Letters) & Right::Access) != 0)
        return true;
    GlobalSecurity().AccessDenied();
    return false;
}

} // namespace zarn
