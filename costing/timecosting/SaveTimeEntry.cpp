#include "costing/timecosting/SaveTimeEntry.h"

#include <optional>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/WorkItems.h"

namespace zarn {

namespace {

const QString kTimeCosting = QStringLiteral("Time Costing");

Status refused(Status::Code code, const QString& title, const QString& message)
{
    return Status::fail(code, title, message);
}

// A write's own reason below the form's message, when it gives one.
Status refused(const QString& message, const Status& why)
{
    const QString text = why.message.isEmpty() ? message : message + QLatin1Char('|') + why.message;
    return refused(why.code, QString(), text);
}

// The Timer's words are for a file it could not take; a write refused once
// the file was taken (the station's user gone) says so in its own.
Status notStarted(const WriteTransaction& tx, TimeEntryForm form)
{
    if (form == TimeEntryForm::Timer && tx.status().code != Status::Code::Restricted)
        return refused(tx.status().code, QString(), QStringLiteral("Couldn't logout ") + tx.status().message);
    return tx.status();
}

Status gone(TimeEntryForm form)
{
    if (form == TimeEntryForm::Timer)
        return refused(Status::Code::NotFound, QString(), QStringLiteral("Couldnt locate work item"));
    return refused(Status::Code::NotFound, kTimeCosting,
                   QStringLiteral("This time entry no longer exists. It may have been deleted by another user."));
}

Status invoiced(TimeEntryForm form)
{
    if (form == TimeEntryForm::Timer)
        return refused(Status::Code::Restricted, QStringLiteral("Resume Timer"),
                       QStringLiteral("You cannot resume a timer that has already been invoiced!"));
    return refused(Status::Code::Restricted, kTimeCosting,
                   QStringLiteral("This time entry has already been invoiced. It cannot be changed."));
}

// The item as stored now, read inside the caller's transaction; a failed read
// is an answer of its own, not "gone".
Status reread(ThreadContext& ctx, int32_t code, TimeEntryForm form, std::optional<WorkItems>& stored)
{
    if (Status s = ctx.file<WorkItems>().fetch(stored, WorkItems::CodeKey, {code}); !s)
        return s;
    if (!stored)
        return gone(form);
    return Status::ok();
}

// What a timer changes, onto the item as stored.
void takeTimerFields(WorkItems& stored, const WorkItems& timed)
{
    stored.ItemDate = timed.ItemDate;
    stored.ItemTime = timed.ItemTime;
    stored.Quantity = timed.Quantity;
    stored.QuantityType = timed.QuantityType;
    stored.Price = timed.Price;
    stored.GST = timed.GST;
    stored.PriceIncGST = timed.PriceIncGST;
    stored.AdditionalText = timed.AdditionalText;
    stored.Comment = timed.Comment;
}

} // namespace

Status insertTimeEntry(ThreadContext& ctx, WorkItems& item, TimeEntryForm form, const QString& matterShownAs)
{
    WriteTransaction tx(ctx);
    if (!tx)
        return notStarted(tx, form);
    {
        std::optional<Matter> matter;
        if (const Status s = matterStillThere(ctx, item.JobCode, matterShownAs, matter); !s)
            return s;
    }
    WorkItems w = item;
    w.WORKITEMCODE = 0;
    w.InvoiceCode = 0;
    w.zRow = {};
    if (const Status s = ctx.file<WorkItems>().insert(w); !s)
        return form == TimeEntryForm::Timer ? refused(QStringLiteral("couldn't update record"), s) : s;
    if (const Status s = tx.commit(); !s)
        return s;
    item = w;
    return Status::ok();
}

Status updateTimeEntry(ThreadContext& ctx, WorkItems& item, TimeEntryForm form)
{
    WriteTransaction tx(ctx);
    if (!tx)
        return notStarted(tx, form);
    std::optional<WorkItems> stored;
    if (const Status s = reread(ctx, item.WORKITEMCODE, form, stored); !s)
        return s;
    if (stored->InvoiceCode > 0)
        return invoiced(form);
    WorkItems w = item;
    if (form == TimeEntryForm::Timer) {
        // The timer's figures go onto the entry it resumed, never onto one
        // another user changed meanwhile (its fee earner or work type may have
        // moved the price the timer shows).
        if (stored->zRow.version != item.zRow.version)
            return refused(Status::Code::Changed, QString(),
                           QStringLiteral("Couldn't update record|This record was changed by another station."));
        w = *stored;
        takeTimerFields(w, item);
    }
    if (const Status s = ctx.file<WorkItems>().update(w); !s)
        return form == TimeEntryForm::Timer ? refused(QStringLiteral("Couldn't update record"), s) : s;
    if (const Status s = tx.commit(); !s)
        return s;
    item = w;
    return Status::ok();
}

Status deleteTimeEntry(ThreadContext& ctx, const WorkItems& item, TimeEntryForm form)
{
    WriteTransaction tx(ctx);
    if (!tx)
        return notStarted(tx, form);
    std::optional<WorkItems> stored;
    if (const Status s = reread(ctx, item.WORKITEMCODE, form, stored); !s)
        return s;
    if (stored->InvoiceCode > 0) // the file manager refuses it with its own message
        return ctx.file<WorkItems>().remove(*stored);
    if (const Status s = ctx.file<WorkItems>().remove(item); !s)
        return s;
    return tx.commit();
}

} // namespace zarn
