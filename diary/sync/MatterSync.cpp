/*
 * Publishes matters one way as notes in the store and keeps those notes current. SyncNew creates a
 * note for each active matter whose entry id is blank, SyncModified updates or deletes the notes
 * of linked matters changed since the last run, and SyncDeleted removes the notes named by rows of
 * deleted matters. Each note's body comes from GetMatterNoteText, which reads the instructing
 * firm, the first matter contact and the work and invoice sums. After a note is saved, SaveRecord
 * stores its entry id on the matter with the agreed stamp.
 */
#include "diary/sync/MatterSync.h"

#include <optional>
#include <vector>

#include "diary/sync/RecordLink.h"
#include "dictionary/Filter.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/DeletedOutlookItem.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/WorkItems.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The cut is applied after joining, so the last lines, the Notes line first, are the ones
// shortened.
constexpr int kMostNoteCharacters = 10000;

QString amount(const Decimal& d)
{
    // Built once and shared by every call; the value is rounded to two places before formatting
    // and the picture's padding is trimmed.
    static const Picture picture(u"@N12.2");
    return picture.format(d.rounded(2)).trimmed();
}

// " - Ph:" and " - Mob:" after a contact's name, each only when known.
QString nameAndPhones(const Contact& c)
{
    // For a contact with a phone but no mobile this yields "Name - Ph:123", with no " - Mob:"
    // part.
    QString line = c.ContactName.trimmed();
    if (!c.Phone.trimmed().isEmpty())
        line += QStringLiteral(" - Ph:") + c.Phone.trimmed();
    if (!c.Mobile.trimmed().isEmpty())
        line += QStringLiteral(" - Mob:") + c.Mobile.trimmed();
    return line;
}

} // namespace

MatterSyncClass::MatterSyncClass(ThreadContext& ctx, automation::Object& control)
    : RecordSyncBase(ctx, control, QStringLiteral("Note"), QStringLiteral("Matter Sync"))
{}

Status MatterSyncClass::GetMatterNoteText(ThreadContext& ctx, const Matter& m, QString& text)
{
    // Cleared first so that every early return on a failed read leaves no partial note.
    text.clear();
    QStringList lines{QStringLiteral("ZARN:") + m.ShortName.trimmed()};

    std::optional<Contact> instructing;
    // A firm code matching no contact is not an error: the optional stays empty and the line is
    // skipped; only a failed read ends the note.
    if (Status s = ctx.file<Contact>().fetch(instructing, Contact::CodeKey, {m.FirmCode}); !s)
        return s;
    if (instructing)
        lines << QStringLiteral("Instructing Solicitor/Direct Access = ") + nameAndPhones(*instructing);

    std::optional<MatterContact> first;
    // Key {JobCode, 0} starts at the lowest order, so the primary contact is the first contact
    // found from there.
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
    // Row 0 holds ItemType 1 (fees), row 1 holds ItemType 2 (disbursements); column 0 is the full
    // sum, column 1 the sum with no invoice.
    Decimal totals[2][2]; // [fees, disbursements][total, unbilled]
    for (int kind = 0; kind < 2; ++kind) {
        const Filter ofKind = Filter::eq(QStringLiteral("ItemType"), kind + 1);
        std::vector<Decimal> sum;
        // One column is summed, so sum.at(0) is the PriceIncGST total of this kind for the matter.
        if (Status s = work.sums(sum, price, WorkItems::MatterDateKey, {m.JobCode}, ofKind); !s)
            return s;
        totals[kind][0] = sum.at(0);
        // Unbilled means InvoiceCode 0, added to the same kind filter.
        if (Status s = work.sums(sum, price, WorkItems::MatterDateKey, {m.JobCode},
                                 ofKind && Filter::eq(QStringLiteral("InvoiceCode"), 0).unkeyed());
            !s)
            return s;
        totals[kind][1] = sum.at(0);
    }
    std::vector<Decimal> invoiced;
    // The columns come back in request order: 0 is InvoiceTotal, 1 is GST, 2 is AmountOutstanding.
    if (Status s = ctx.file<Invoice>().sums(invoiced,
                                            {QStringLiteral("InvoiceTotal"), QStringLiteral("GST"),
                                             QStringLiteral("AmountOutstanding")},
                                            Invoice::InvoiceMatterKey, {m.JobCode});
        !s)
        return s;

    lines << QStringLiteral("$/hr = ") + amount(m.RatePerHour) + QStringLiteral(", $/day = ") + amount(m.RatePerDay);
    lines << QStringLiteral("Total Fees = ") + amount(totals[0][0]);
    lines << QStringLiteral("Unbilled Fees = ") + amount(totals[0][1]);
    // The disbursement lines appear only when the matter has a positive disbursement total.
    if (totals[1][0] > Decimal(0)) {
        lines << QStringLiteral("Total Disbursements = ") + amount(totals[1][0]);
        lines << QStringLiteral("Unbilled Disbursements = ") + amount(totals[1][1]);
    }
    // Total Invoices adds GST to InvoiceTotal, e.g. 1000 plus 100 shows as 1100.00.
    lines << QStringLiteral("Total Invoices = ") + amount(invoiced.at(0) + invoiced.at(1));
    lines << QStringLiteral("Unpaid Invoices = ") + amount(invoiced.at(2));
    lines << QStringLiteral("Notes: ") + m.Notes.trimmed();
    // Lines are joined by a bare CR.
    text = lines.join(QLatin1Char('\r')).left(kMostNoteCharacters);
    return Status::ok();
}

int MatterSyncClass::GetSyncAction(const Matter& m, int proposed)
{
    switch (proposed) {
    // A create for an inactive matter becomes 0, so no note is made.
    case 1: return m.Active ? 1 : 0;
    // An update for an inactive matter becomes 3, a delete of its existing note.
    case 2: return m.Active ? 2 : 3;
    default: return proposed;
    }
}

QString MatterSyncClass::RecordDescription(const Matter& m)
{
    // Only trailing spaces are removed; leading ones stay.
    QString s = m.ShortName;
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

void MatterSyncClass::SyncDeleted()
{
    // The rows of deleted matters name their notes.
    removeDeletedItems(QStringLiteral("Matter"),
                       [this](const DeletedOutlookItem& row) { return GetItem(row.OUTLOOKENTRYID.trimmed()); });
}

void MatterSyncClass::SyncModified()
{
    CurrentOperation = 2;
    SetStatus(1, QStringLiteral("Synchronising Updated ") + itemType() + QStringLiteral("s"));
    std::vector<Matter> records;
    // Only matters already linked to a note and changed since the last run are read.
    if (Status s = context().file<Matter>().read(records, Matter::CodeKey, {},
                                                 !Filter::isBlank(QStringLiteral("OutlookEntryId")) && changedSince());
        !s) {
        fileFailed(s);
        return;
    }
    for (Matter& m : records) {
        if (writesRefused())
            return;
        // With 2 proposed the answer is always 2 or 3, so the check passes every matter.
        const int action = GetSyncAction(m, 2);
        if (action != 2 && action != 3)
            continue;
        SetStatus(2, (action == 2 ? QStringLiteral("Updating ") : QStringLiteral("Deleting ")) + RecordDescription(m));
        // Re-reads the matter so the later stores see its current row.
        const auto again = readAgain<Matter>(Matter::CodeKey, m.JobCode);
        // Any store failure during GetItem raises the counter, so the difference tells a failed
        // fetch from a note that is simply missing.
        const int failed = failures();
        const int found = GetItem(m.OutlookEntryId);
        if (failures() != failed) {
            // A note the server would not serve, whatever it answered (or
            // none), holds back only its own matter: the change waits, named,
            // and is sent by a later run while the stamp moves on.
            keepUnread(m, &Matter::ModifiedDate, &Matter::ModifiedTime, again, RecordDescription(m), failed);
            continue;
        }
        if (action == 3) {
            // The link goes only once its note is gone, so a refused delete is tried again.
            if (found == 0 && DeleteItem() != 0) {
                noteRefusedDeletion(RecordDescription(m), false);
                holdChange(m, &Matter::ModifiedDate, &Matter::ModifiedTime, again, failed);
                continue;
            }
            m.OutlookEntryId.clear();
            SaveRecord(m);
            continue;
        }
        // itemForUpdate decides from the fetch result, the entry id's mark and the matter's stamp
        // whether to send, skip, stop, recreate or take a new address.
        const Update step = itemForUpdate(found, m.OutlookEntryId, markOf(m.OutlookEntryId),
                                          stampText(m.ModifiedDate, m.ModifiedTime), RecordDescription(m));
        if (step == Update::Stop)
            return;
        if (step == Update::Skip
            || (step == Update::NewAddress
                && !takeNewAddress(m, &Matter::ModifiedDate, &Matter::ModifiedTime, again, m.OutlookEntryId,
                                   RecordDescription(m)))) {
            holdChange(m, &Matter::ModifiedDate, &Matter::ModifiedTime, again, failed);
            continue;
        }
        // A note not written is sent again by a later run.
        const auto setValues = [&] { return SetOutlookValues(m); };
        // Any step but Send writes the note as a new item through saveNewItem.
        if (step != Update::Send) {
            const int saved =
                saveNewItem(m, &Matter::ModifiedDate, &Matter::ModifiedTime, again, setValues, RecordDescription(m));
            // A positive result means the new note was not saved; it is reported and the matter
            // held for a later run.
            if (saved > 0) {
                tellNewNotSaved(RecordDescription(m));
                holdNew(m, &Matter::ModifiedDate, &Matter::ModifiedTime, again, failed);
            }
            if (saved != 0)
                continue;
        } else if (!setValues()) {
            continue;
        } else if (SaveItem() != 0) {
            noteRefused(RecordDescription(m));
            holdChange(m, &Matter::ModifiedDate, &Matter::ModifiedTime, again, failed);
            continue;
        }
        // Read after the save, so the matter records the address the store gave the note.
        m.OutlookEntryId = GetProperty(QStringLiteral("EntryID"));
        SaveRecord(m);
    }
}

void MatterSyncClass::SyncNew()
{
    CurrentOperation = 1;
    SetStatus(1, QStringLiteral("Synchronising New ") + itemType() + QStringLiteral("s"));
    std::vector<Matter> records;
    // Only matters with no note yet are read.
    if (Status s = context().file<Matter>().read(records, Matter::CodeKey, {},
                                                 Filter::isBlank(QStringLiteral("OutlookEntryId")));
        !s) {
        fileFailed(s);
        return;
    }
    for (Matter& m : records) {
        if (writesRefused())
            return;
        if (GetSyncAction(m, 1) != 1)
            continue;
        SetStatus(2, QStringLiteral("Creating ") + RecordDescription(m));
        const int failed = failures();
        // A create that fails leaves the entry id blank, so the same matter comes back in a later
        // run.
        if (CreateItem() != 0) {
            // Still without a note, the matter is published by a later run.
            tellNotCreated(RecordDescription(m));
            madeGoodSince(failed);
            continue;
        }
        // The matter holds its note's address before the note is sent.
        const auto again = readAgain<Matter>(Matter::CodeKey, m.JobCode);
        // The matter must hold the reserved address before the note's values are written.
        if (!reserveCurrent(m, &Matter::ModifiedDate, &Matter::ModifiedTime, again))
            continue;
        // Refused: the matter keeps its link and its note is made there by a later run.
        const int saved = saveNewItem(
            m, &Matter::ModifiedDate, &Matter::ModifiedTime, again, [&] { return SetOutlookValues(m); },
            RecordDescription(m));
        if (saved > 0) {
            tellNewNotSaved(RecordDescription(m));
            holdNew(m, &Matter::ModifiedDate, &Matter::ModifiedTime, again, failed);
        }
        if (saved != 0)
            continue;
        // As in SyncModified, the id comes from the saved item.
        m.OutlookEntryId = GetProperty(QStringLiteral("EntryID"));
        SaveRecord(m);
    }
}

bool MatterSyncClass::SetOutlookValues(const Matter& m)
{
    QString body;
    // A failed read is reported here, and false keeps the caller from sending an empty or partial
    // note.
    if (Status s = GetMatterNoteText(context(), m, body); !s) {
        fileFailed(s);
        return false;
    }
    SetProperty(QStringLiteral("Body"), body);
    return true;
}

void MatterSyncClass::SaveRecord(Matter& m)
{
    bool gone = false;
    // The matter's note holds its values: stamped as agreed, the matter is
    // no change for any station to send again.
    const Status s = storeLink(context(), m, agreedStamp(&Matter::ModifiedDate, &Matter::ModifiedTime),
                               readAgain<Matter>(Matter::CodeKey, m.JobCode), gone);
    // A failed store is reported; the matter's link stays as it was in the file.
    if (!s)
        fileFailed(s);
}

} // namespace zarn
