#include "diary/sync/MatterSync.h"

#include <optional>
#include <tuple>
#include <vector>

#include "diary/sync/RecordLink.h"
#include "dictionary/Filter.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/DeletedOutlookItem.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/TableLastChanged.h"
#include "dictionary/tables/WorkItems.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kStampName = QStringLiteral("Matter Sync");
constexpr int kMostNoteCharacters = 10000;

QString amount(const Decimal& d)
{
    static const Picture picture(u"@N12.2");
    return picture.format(d.rounded(2)).trimmed();
}

// " - Ph:" and " - Mob:" after a contact's name, each only when known.
QString nameAndPhones(const Contact& c)
{
    QString line = c.ContactName.trimmed();
    if (!c.Phone.trimmed().isEmpty())
        line += QStringLiteral(" - Ph:") + c.Phone.trimmed();
    if (!c.Mobile.trimmed().isEmpty())
        line += QStringLiteral(" - Mob:") + c.Mobile.trimmed();
    return line;
}

} // namespace

MatterSyncClass::MatterSyncClass(ThreadContext& ctx, automation::Object& control)
    : OutlookSyncClass(ctx, control, QStringLiteral("Note"))
{}

Status MatterSyncClass::GetMatterNoteText(ThreadContext& ctx, const Matter& m, QString& text)
{
    text.clear();
    QStringList lines{QStringLiteral("ZARN:") + m.ShortName.trimmed()};

    std::optional<Contact> instructing;
    if (Status s = ctx.file<Contact>().fetch(instructing, Contact::CodeKey, {m.FirmCode}); !s)
        return s;
    if (instructing)
        lines << QStringLiteral("Instructing Solicitor/Direct Access = ") + nameAndPhones(*instructing);

    std::optional<MatterContact> first;
    if (Status s = ctx.file<MatterContact>().readFirst(first, MatterContact::MatterOrderKey, {m.JobCode, 0}); !s)
        return s;
    if (first) {
        std::optional<Person> primary;
        if (Status s = ctx.file<Person>().fetch(primary, Person::CodeKey, {first->PERSONCODE}); !s)
            return s;
        if (primary)
            lines << QStringLiteral("Primary Contact = ") + nameAndPhones(*primary);
    }

    // Time items are fees and disbursements are disbursements; other kinds
    // (interest) count as neither. Unbilled: not yet on an invoice.
    auto& work = ctx.file<WorkItems>();
    const QStringList price{QStringLiteral("PriceIncGST")};
    Decimal totals[2][2]; // [fees, disbursements][total, unbilled]
    for (int kind = 0; kind < 2; ++kind) {
        const Filter ofKind = Filter::eq(QStringLiteral("ItemType"), kind + 1);
        std::vector<Decimal> sum;
        if (Status s = work.sums(sum, price, WorkItems::MatterDateKey, {m.JobCode}, ofKind); !s)
            return s;
        totals[kind][0] = sum.at(0);
        if (Status s = work.sums(sum, price, WorkItems::MatterDateKey, {m.JobCode},
                                 ofKind && Filter::eq(QStringLiteral("InvoiceCode"), 0));
            !s)
            return s;
        totals[kind][1] = sum.at(0);
    }
    std::vector<Decimal> invoiced;
    if (Status s = ctx.file<Invoice>().sums(invoiced,
                                            {QStringLiteral("InvoiceTotal"), QStringLiteral("GST"),
                                             QStringLiteral("AmountOutstanding")},
                                            Invoice::InvoiceMatterKey, {m.JobCode});
        !s)
        return s;

    lines << QStringLiteral("$/hr = ") + amount(m.RatePerHour) + QStringLiteral(", $/day = ") + amount(m.RatePerDay);
    lines << QStringLiteral("Total Fees = ") + amount(totals[0][0]);
    lines << QStringLiteral("Unbilled Fees = ") + amount(totals[0][1]);
    if (totals[1][0] > Decimal(0)) {
        lines << QStringLiteral("Total Disbursements = ") + amount(totals[1][0]);
        lines << QStringLiteral("Unbilled Disbursements = ") + amount(totals[1][1]);
    }
    lines << QStringLiteral("Total Invoices = ") + amount(invoiced.at(0) + invoiced.at(1));
    lines << QStringLiteral("Unpaid Invoices = ") + amount(invoiced.at(2));
    lines << QStringLiteral("Notes: ") + m.Notes.trimmed();
    text = lines.join(QLatin1Char('\r')).left(kMostNoteCharacters);
    return Status::ok();
}

int MatterSyncClass::GetSyncAction(const Matter& m, int proposed)
{
    switch (proposed) {
    case 1: return m.Active ? 1 : 0;
    case 2: return m.Active ? 2 : 3;
    default: return proposed;
    }
}

QString MatterSyncClass::RecordDescription(const Matter& m)
{
    QString s = m.ShortName;
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

Status MatterSyncClass::Init()
{
    const std::optional<ChangeStamp> stamp = GetTableLastChanged(context(), kStampName);
    if (!stamp)
        return Status::fail(Status::Code::IoError, QStringLiteral("Synchronise"),
                            QStringLiteral("The last synchronisation could not be read."));
    PreviousSyncDate = stamp->date < 0 ? 0 : stamp->date;
    PreviousSyncTime = stamp->time < 0 ? 0 : stamp->time;
    return Status::ok();
}

void MatterSyncClass::SetStatus(int line, const QString& text)
{
    if (m_status)
        m_status(line, text);
}

int MatterSyncClass::ConfirmFirstSync()
{
    if (PreviousSyncDate != 0 && PreviousSyncTime != 0)
        return 0;
    const QString kind = itemType();
    QString text = QStringLiteral("It appears that this is the first time you have synchronised ") + kind
                   + QStringLiteral("s.||This may take quite a while (more than 10 minutes depending on how much data "
                                    "you have)|as it will need go through every ")
                   + kind
                   + QStringLiteral(" in both Outlook and ZARN.||Also due to the nature of the synchronisation, if you "
                                    "already have ")
                   + kind
                   + QStringLiteral("s in both Outlook and ZARN|then those items may get duplicated as part of the "
                                    "synchronisation.||If you are unsure whether you should proceed, click \"No\" and "
                                    "contact ZARN");
    const QString phone = m_supportTelephone.trimmed();
    if (!phone.isEmpty())
        text += QStringLiteral(" on ") + phone;
    text += QStringLiteral(".||Do you want to synchronise?");
    return ask(QStringLiteral("Synchronise ") + kind + QStringLiteral("s"), text, Icon::Question,
               Button::Yes | Button::No, Button::No)
                   == Button::Yes
               ? 0
               : 5;
}

int MatterSyncClass::Resynchronise()
{
    PreviousSyncDate = -1;
    PreviousSyncTime = -1;
    return Synchronise(false);
}

int MatterSyncClass::Synchronise(bool)
{
    std::tie(CurrentSyncDate, CurrentSyncTime) =
        m_clock ? m_clock() : std::pair<int32_t, int32_t>{DateTime::today(), DateTime::clockNow()};
    const QString kind = itemType();
    SetStatus(1, QStringLiteral("Synchronising ") + kind + QStringLiteral("s"));
    SetStatus(1, QStringLiteral("Connecting to Outlook"));
    SetStatus(1, QStringLiteral("Starting Outlook"));
    if (StartOutlook() != 0) {
        showMessage(QStringLiteral("Synchronise"),
                    QStringLiteral("ZARN was unable to connect to Outlook.||") + GetLastErrorDescription()
                        + QStringLiteral(
                            "||Try to synchronise again. If this problem persists please contact support."),
                    Icon::Exclamation);
        SetStatus(1, QStringLiteral("Disconnecting from Outlook"));
        return 5;
    }
    SetStatus(1, QStringLiteral("Beginning Synchronisation"));
    resetFailures();
    m_readFailures = 0;
    if (ConfirmFirstSync() == 0) {
        // Notes go one way: nothing done to them elsewhere is read back.
        SyncDeleted();
        SyncModified();
        SyncNew();
        SetStatus(1, QStringLiteral("Finalising Synchronisation"));
        // The stamp is the run's start, so whatever changed during the run is
        // read by the next one; a run that could not finish keeps the last.
        if (failures() > 0 || m_readFailures > 0) {
        } else if (Status s =
                       SetTableLastChanged(context(), kStampName, CurrentSyncDate, false, CurrentSyncTime, false);
                   !s)
            showFileError(s);
        else {
            PreviousSyncDate = CurrentSyncDate;
            PreviousSyncTime = CurrentSyncTime;
        }
    }
    SetStatus(1, QStringLiteral("Stopping Outlook"));
    StopOutlook();
    SetStatus(1, QStringLiteral("Disconnecting from Outlook"));
    return 0;
}

void MatterSyncClass::SyncDeleted()
{
    CurrentOperation = 3;
    SetStatus(1, QStringLiteral("Synchronising Deleted ") + itemType() + QStringLiteral("s"));
    auto& rows = context().file<DeletedOutlookItem>();
    std::vector<DeletedOutlookItem> all;
    if (Status s = rows.readAll(all, Filter::eq(QStringLiteral("ItemType"), QStringLiteral("Matter"))); !s) {
        showFileError(s);
        ++m_readFailures;
        return;
    }
    for (const DeletedOutlookItem& row : all) {
        const QString id = row.OUTLOOKENTRYID.trimmed();
        SetStatus(2, QStringLiteral("Deleting ") + id);
        const int failed = failures();
        const int found = GetItem(id);
        if (failures() != failed)
            continue; // the server did not answer: the row waits
        // A note that is gone is done; one the store refused to delete waits for the next run.
        if (found == 0 && DeleteItem() != 0)
            continue;
        if (Status s = rows.remove(row); !s) {
            showFileError(s);
            ++m_readFailures;
        }
    }
}

void MatterSyncClass::SyncModified()
{
    CurrentOperation = 2;
    const QString kind = itemType();
    SetStatus(1, QStringLiteral("Synchronising Updated ") + kind + QStringLiteral("s"));
    const Filter changed = Filter::gt(QStringLiteral("ModifiedDate"), PreviousSyncDate)
                           || (Filter::eq(QStringLiteral("ModifiedDate"), PreviousSyncDate)
                               && Filter::gt(QStringLiteral("ModifiedTime"), PreviousSyncTime));
    std::vector<Matter> records;
    if (Status s = context().file<Matter>().read(records, Matter::CodeKey, {},
                                                 !Filter::isBlank(QStringLiteral("OutlookEntryId")) && changed);
        !s) {
        showFileError(s);
        ++m_readFailures;
        return;
    }
    for (Matter& m : records) {
        const int action = GetSyncAction(m, 2);
        if (action != 2 && action != 3)
            continue;
        SetStatus(2, (action == 2 ? QStringLiteral("Updating ") : QStringLiteral("Deleting ")) + RecordDescription(m));
        const int failed = failures();
        const int found = GetItem(m.OutlookEntryId);
        if (failures() != failed)
            continue; // the server did not answer: the matter is sent next run
        if (action == 3) {
            // The link goes only once its note is gone, so a refused delete is tried again.
            if (found == 0 && DeleteItem() != 0)
                continue;
            m.OutlookEntryId.clear();
            SaveRecord(m);
            continue;
        }
        if (found != 0) {
            const int choice =
                askCustom(QStringLiteral("Update ") + kind,
                          QStringLiteral("ZARN was unable to locate the ") + kind + QStringLiteral(" (")
                              + RecordDescription(m)
                              + QStringLiteral(
                                  ") so it has not been updated in Outlook||What do you want to do?||Create :\\tCreate "
                                  "a new ")
                              + kind + QStringLiteral(" in Outlook|Skip:\\tSkip this ") + kind
                              + QStringLiteral("|Stop:\\t Stop synchronising"),
                          Icon::Exclamation, QStringLiteral("Create|Skip|Stop"), 3);
            if (choice == 2)
                continue;
            if (choice != 1)
                return;
            if (CreateItem() != 0) {
                cannotCreate(m);
                continue;
            }
        }
        // A note not written keeps the matter's stamp, so the next run sends it again.
        if (!SetOutlookValues(m) || SaveItem() != 0)
            continue;
        m.OutlookEntryId = GetProperty(QStringLiteral("EntryID"));
        SaveRecord(m);
    }
}

void MatterSyncClass::SyncNew()
{
    CurrentOperation = 1;
    SetStatus(1, QStringLiteral("Synchronising New ") + itemType() + QStringLiteral("s"));
    std::vector<Matter> records;
    if (Status s = context().file<Matter>().read(records, Matter::CodeKey, {},
                                                 Filter::isBlank(QStringLiteral("OutlookEntryId")));
        !s) {
        showFileError(s);
        ++m_readFailures;
        return;
    }
    for (Matter& m : records) {
        if (GetSyncAction(m, 1) != 1)
            continue;
        SetStatus(2, QStringLiteral("Creating ") + RecordDescription(m));
        if (CreateItem() != 0) {
            cannotCreate(m);
            continue;
        }
        if (!SetOutlookValues(m))
            continue;
        // The entry id is kept only for a note the store accepted.
        if (SaveItem() != 0) {
            cannotCreate(m);
            continue;
        }
        m.OutlookEntryId = GetProperty(QStringLiteral("EntryID"));
        SaveRecord(m);
    }
}

bool MatterSyncClass::SetOutlookValues(const Matter& m)
{
    QString body;
    if (Status s = GetMatterNoteText(context(), m, body); !s) {
        showFileError(s);
        ++m_readFailures;
        return false;
    }
    SetProperty(QStringLiteral("Body"), body);
    return true;
}

void MatterSyncClass::cannotCreate(const Matter& m)
{
    const QString kind = itemType();
    showMessage(QStringLiteral("Create ") + kind,
                QStringLiteral("ZARN was unable to create the ") + kind + QStringLiteral(" for ") + RecordDescription(m)
                    + QStringLiteral("||") + GetLastErrorDescription(),
                Icon::Exclamation);
}

void MatterSyncClass::SaveRecord(Matter& m)
{
    bool gone = false;
    const Status s = storeLink(
        context(), m,
        [this](Matter& stamped) {
            stamped.ModifiedDate = CurrentSyncDate;
            stamped.ModifiedTime = CurrentSyncTime;
        },
        [&](std::optional<Matter>& now) { return context().file<Matter>().fetch(now, Matter::CodeKey, {m.JobCode}); },
        gone);
    if (!s) {
        showFileError(s);
        ++m_readFailures;
    }
}

} // namespace zarn
