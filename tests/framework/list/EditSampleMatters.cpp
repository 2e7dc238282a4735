/*
 * Builds a list window over the matters, and the form that inserts or changes one matter. The
 * window's constructor only lays out the table, the edit and tagging buttons and a total label;
 * Init then hands those widgets to the list, adds the columns after the tag column, and sets up a
 * sum of the totals that writes into the label and the rights each button needs. When the list
 * asks to insert or change, CallEditProcedure runs the form on a copy of the current record and
 * copies the saved record back only when the form completes. The window's one user item shows the
 * tagged matters in tag order, and registerSampleMatters lets the window be started by its name.
 */
#include "tests/framework/list/EditSampleMatters.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/Matter.h"
#include "framework/utility/CurrencyTranslatorClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/AppFormManager.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The form for one matter of the sample list: its short name and description.
class UpdateSampleMatter final : public AppFormManager {
public:
    // The form works on its own copy of the record, and the caller reads `record` back once the
    // form has completed. The two edits start from the record's current short name and
    // description.
    UpdateSampleMatter(ThreadContext& ctx, const Matter& rec, QWidget* parent)
        : AppFormManager(QStringLiteral("UpdateSampleMatter"), ctx, parent), record(rec)
    {
        setSecurityArea(Area::Matters);
        setWindowTitle(QStringLiteral("Matter"));
        m_shortName = new QLineEdit(record.ShortName, this);
        // Typing stops at 30 characters for the short name and at 255 for the description.
        m_shortName->setMaxLength(30);
        m_matter = new QLineEdit(record.Matter, this);
        m_matter->setMaxLength(255);
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("&Short Name:"), m_shortName);
        form->addRow(QStringLiteral("&Matter:"), m_matter);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addLayout(buttons);
        // The base form is given both buttons; no click handler is connected in this constructor,
        // so OK and Cancel act only through the base form.
        setOkButton(ok);
        setCancelButton(cancel);
    }

    // The copy the form edits: collectChanges writes the trimmed fields into it, changesSaved
    // replaces it with the record as saved, and CallEditProcedure then copies it into the list.
    Matter record;

protected:
    // Rejects a short name that is empty once trimmed, so "   " fails with the message below. The
    // description may be empty.
    Status validateFields() override
    {
        if (m_shortName->text().trimmed().isEmpty())
            return Status::fail(Status::Code::Invalid, QStringLiteral("Update Matter"),
                                QStringLiteral("The matter needs a short name."));
        return Status::ok();
    }
    // Both fields are stored trimmed, so " B " is saved as "B". The form's request picks insert or
    // update, and the reference kept lets changesSaved find this record among the saved changes.
    Status collectChanges(ChangeSet& changes) override
    {
        record.ShortName = m_shortName->text().trimmed();
        record.Matter = m_matter->text().trimmed();
        m_ref = request() == Request::Insert ? changes.insert(record) : changes.update(record);
        return Status::ok();
    }
    // Takes the record as the change set holds it after saving, so values set during the save
    // reach the caller instead of the form's copy from before the save.
    void changesSaved(ChangeSet& changes) override { record = changes.record<Matter>(m_ref); }

private:
    QLineEdit* m_shortName;
    QLineEdit* m_matter;
    ChangeSet::Ref m_ref;
};

} // namespace

// Runs the form for an insert or change of the list's current record. The request is stored in the
// shared context before the form is built and run. A form that ends other than Completed leaves
// the list's record as it was and answers Failed.
Level EditSampleMatters::List::CallEditProcedure(Request request)
{
    context().GlobalRequest = request;
    // The form is a child of the window and holds a copy of the current record, so a cancelled
    // form changes nothing in the list.
    UpdateSampleMatter form(context(), record<Matter>(), &m_window);
    if (form.Run() != Response::Completed)
        return Level::Failed;
    record<Matter>() = form.record;
    return Level::Done;
}

// Uses the row in hand when there is one (above 0), otherwise the current row. Rows count from 1,
// so with 3 rows a row of 0 or 4 answers an empty text. The text comes from list column 1.
QString EditSampleMatters::List::GetRowText()
{
    const int row = m_rowInHand > 0 ? m_rowInHand : currentRow();
    if (row < 1 || row > rowCount())
        return {};
    return cellText(rowAt(row), ListColumn(1, false));
}

// Sorts the tag queue into tag order to read it, then sorts it back with SortTags(true) before
// returning, so the queue is not left in tag order. The walk goes on while First and Next answer
// Done; with nothing tagged the loop never runs and the answer is empty.
QStringList EditSampleMatters::List::taggedMatters()
{
    QStringList names;
    TagQueueClass& tags = tagList();
    tags.sortInTagOrder();
    for (Level l = tags.First(); l == Level::Done; l = tags.Next())
        names << tags.current().DESCRIPTION;
    tags.SortTags(true);
    return names;
}

// The window's own item: what acting on the tagged matters looks like.
Level EditSampleMatters::List::TakeUserPopup(int item)
{
    // Init adds only item 1; any other item is answered Done and does nothing.
    if (item != 1)
        return Level::Done;
    const QStringList names = taggedMatters();
    // The names are joined with '|', so tagging C and then B shows "C|B". With nothing tagged, a
    // fixed sentence is shown instead.
    showMessage(QStringLiteral("Tagged Matters"),
                names.isEmpty() ? QStringLiteral("No matter is tagged.") : names.join(QLatin1Char('|')),
                Icon::Information);
    return Level::Done;
}

// Only builds the widgets. The list is not tied to any of them until Init runs.
EditSampleMatters::EditSampleMatters() : AppWindowManager(QStringLiteral("EditSampleMatters"))
{
    setThreadId(QStringLiteral("Sample Matters"));
    setSecurityArea(Area::Matters);
    setWindowTitle(QStringLiteral("Sample Matters"));
    m_view = new QTableView(this);
    m_view->setAccessibleName(QStringLiteral("Matters"));
    m_insert = new QPushButton(QStringLiteral("&New"), this);
    m_change = new QPushButton(QStringLiteral("&Change"), this);
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    m_taggingOn = new QPushButton(QStringLiteral("Ta&gging"), this);
    m_tag = new QPushButton(QStringLiteral("&Tag"), this);
    m_untag = new QPushButton(QStringLiteral("&Untag"), this);
    m_tagAll = new QPushButton(QStringLiteral("Tag &All"), this);
    m_untagAll = new QPushButton(QStringLiteral("Untag A&ll"), this);
    m_taggingOff = new QPushButton(QStringLiteral("D&one Tagging"), this);
    m_total = new QLabel(this);
    m_total->setAccessibleName(QStringLiteral("Total"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b :
         {m_insert, m_change, m_delete, m_taggingOn, m_tag, m_untag, m_tagAll, m_untagAll, m_taggingOff})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_total);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    layout->addLayout(buttons);
    resize(820, 420);
}

EditSampleMatters::~EditSampleMatters() = default;

// Answers Failed when the base window's Init fails, before the list is set up.
Level EditSampleMatters::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // Matters are read by their code key. The true flag is the place where MatterWindow passes its
    // useForm flag, so here insert and change always open the form. "Notes" names the field that
    // is wrapped below each matter.
    m_list.InitFile<Matter>(*this, Matter::CodeKey, QStringLiteral("JobCode"), true, QStringLiteral("Notes"));
    m_list.InitView();
    m_list.SetQueueFields();
    // The buttons are handed over by role, so each one acts as the list's tag, untag, tag all,
    // untag all, or tagging on and off command.
    m_list.SetTagFields(true, {.tagItem = m_tag,
                               .untagItem = m_untag,
                               .tagAll = m_tagAll,
                               .untagAll = m_untagAll,
                               .taggingOff = m_taggingOff,
                               .taggingOn = m_taggingOn});
    m_list.SetControls({.insert = m_insert, .change = m_change, .remove = m_delete, .list = m_view});
    // Column 1 is the tag column.
    m_list.AddColumn(2, {.FIELDNAME = "MAT:ShortName", .FIELDDESC = "Short Name", .field = "ShortName", .width = 14});
    m_list.AddColumn(3, {.FIELDNAME = "MAT:Matter", .FIELDDESC = "Matter", .field = "Matter", .width = 24});
    // The picture pairs each word with its stored code, so a matter billed "F" shows as Fixed. The
    // filter dialog offers these words as the choices for this field.
    m_list.AddColumn(4, {.FIELDNAME = "MAT:BillingMethod",
                         .FIELDDESC = "Billing",
                         .PICTURESTR = "Time|#T|Fixed|#F|Pro Bono|#P|Speculative|#S",
                         .field = "BillingMethod",
                         .width = 5});
    // Totals are held with two decimals (addMatter stores cents), so 1000 cents shows as $10.00.
    m_list.AddColumn(5, {.FIELDNAME = "MAT:TotalValue",
                         .FIELDDESC = "Total",
                         .PICTURESTR = "@n$-14.2",
                         .field = "TotalValue",
                         .width = 12});
    m_list.AddColumn(6, {.FIELDNAME = "MAT:Notes", .FIELDDESC = "Notes", .field = "Notes", .text = true});
    // Adds item 1, the only item TakeUserPopup acts on.
    m_list.AddUserPopup(1, QStringLiteral("Tagged Matters"));
    // The callback formats the sum in the column's picture after the translator has translated it,
    // and trims the padding. For totals of 1000 and 250 cents the label reads "Total: $12.50".
    m_list.AddSummaryColumn(QStringLiteral("MAT:TotalValue"), SummaryColumn::Operation::Sum, [this](const Decimal& d) {
        const Picture picture(Translator().TranslatePicture(QStringLiteral("@n$-14.2")));
        m_total->setText(QStringLiteral("Total: %1").arg(picture.format(d, Translator().pictureContext()).trimmed()));
    });
    m_list.AddLogoutFile(&Matter::table());
    m_list.SetHotKeys();
    // Each button is tied to the right it needs. Untag All and Done Tagging are left out of the
    // loop below, so no right is set for them here.
    security().AddControl(m_insert, Right::Create);
    security().AddControl(m_change, Right::Edit);
    security().AddControl(m_delete, Right::Delete);
    for (QPushButton* b : {m_taggingOn, m_tag, m_untag, m_tagAll})
        security().AddControl(b, Right::Tag);
    return Level::Done;
}

// The procedure ignores its arguments and builds a new window each time it runs. Whether a second
// start by name opens another window is left to startWindow, and the test expects AlreadyOpen. tm
// is captured by reference, so it must outlive this registration.
void registerSampleMatters(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("Sample Matters"),
                         [&tm](const QVariantList&) { return tm.startWindow(new EditSampleMatters); });
}

} // namespace zarn
