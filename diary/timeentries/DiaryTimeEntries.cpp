#include "diary/timeentries/DiaryTimeEntries.h"

#include <algorithm>

#include "costing/pricing/CalculateTimeEntry.h"
#include "costing/pricing/GetFormattedQuantity.h"
#include "diary/AppointmentQueues.h"
#include "diary/AppointmentSourceClass.h"
#include "diary/PersonalAppointments.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/AptmntExc.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/security/AccessRightsClass.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"

namespace zarn {

std::pair<int32_t, int32_t> diaryPeriod(int choice, int32_t today, int32_t start, int32_t end)
{
    switch (choice) {
    case 1: return {today, today};
    case 2: return {today - 6, today};
    case 3: return {today - 30, today};
    case 4: return {today - 90, today};
    default: return {start, end};
    }
}

void priceDiaryRow(ThreadContext& ctx, const PricingSettings& pricing, DiaryEntryRow& row)
{
    row.Price = row.GST = row.PriceIncGST = Decimal{0, 2};
    std::optional<Matter> m;
    if (row.MatterId != 0)
        if (Status s = ctx.file<Matter>().fetch(m, Matter::CodeKey, {row.MatterId}); !s)
            showFileError(s);
    if (!m) {
        row.MatterName = QStringLiteral(" No Matter");
        return;
    }
    row.MatterName = m->ShortName.trimmed();
    row.GSTType = m->GSTType;
    const TimeEntryPrice p = CalculateTimeEntry(ctx, pricing,
                                                {.matterCode = row.MatterId,
                                                 .quantity = row.Quantity,
                                                 .feeEarner = {},
                                                 .feeType = {},
                                                 .quantityType = row.QuantityType.left(1)});
    row.Price = p.price;
    row.GST = p.gst;
    row.PriceIncGST = p.priceIncGST;
}

std::vector<DiaryEntryRow> loadDiaryEntryRows(ThreadContext& ctx, const PricingSettings& pricing, int32_t user,
                                              int32_t start, int32_t end, DiaryItems items)
{
    // Another user's appointments written since the lists were last read count too.
    appointmentQueues().RefreshAppointmentQueues(ctx);
    AppointmentSourceClass source;
    source.BindAppointmentQueues();
    AppointmentInstanceQueue instances;
    source.ExpandAppointments(instances, user, start, end, AppointmentSourceClass::TimeEntries);
    std::vector<DiaryEntryRow> rows;
    // A personal appointment the user sees only as "Personal" is not offered:
    // its row would show or copy what the diary masks.
    const bool seesPersonal = signedOnUserSeesPersonal();
    for (const AppointmentInstance& in : instances) {
        if (!source.FetchAppointment(in.APPOINTMENTID))
            continue;
        const Appointment& a = source.current();
        if (masksPersonal(a.CATEGORY, seesPersonal))
            continue;
        const QString category = a.CATEGORY.trimmed();
        if (items == DiaryItems::Billable && category != QLatin1String("Billable"))
            continue;
        if (items == DiaryItems::NonPersonal && category == QLatin1String("Personal"))
            continue;
        DiaryEntryRow r;
        r.id = int32_t(rows.size()) + 1;
        r.AppointmentDate = in.DATE;
        r.OccurrenceDate = in.ORIGINALDATE;
        r.AppointmentTime = a.APPOINTMENTTIME;
        if (in.ALLDAYEVENT) {
            r.QuantityType = QStringLiteral("D");
            r.Quantity = Decimal{100, 2};
            r.Duration = QStringLiteral("1 Day");
        } else {
            r.QuantityType = QStringLiteral("X");
            r.Quantity = Decimal{int64_t(a.DURATION) * DateTime::kMinute + 1, 0}.rounded(2);
            r.Duration = GetFormattedQuantity(quantityText(r.Quantity), r.QuantityType);
        }
        r.AppointmentType = a.APPOINTMENTTYPE;
        r.Description = a.SUBJECT;
        r.Notes = a.Note.left(1000);
        r.AppointmentId = a.AppointmentId;
        r.MatterId = a.JOBCODE;
        priceDiaryRow(ctx, pricing, r);
        rows.push_back(std::move(r));
    }
    return rows;
}

Status createDiaryTimeEntries(ThreadContext& ctx, const std::vector<DiaryEntryRow>& rows, int& created,
                              std::vector<int32_t>& removed)
{
    created = 0;
    removed.clear();
    // Time entries are time costing's: a user who may not create there makes none.
    if ((GlobalSecurity().GetPermissions(Area::TimeCosting) & Right::Create) == 0)
        return Status::fail(Status::Code::Invalid, QStringLiteral("Access Restricted"),
                            QStringLiteral("Access to this part of the application has been restricted"));
    WriteTransaction tx(ctx);
    // Another station's lock is the step that failed; anything else (a data
    // file replaced or moved under the station) is said as it was found.
    if (!tx && tx.status().code == Status::Code::Locked)
        return Status::fail(Status::Code::Invalid, QString(),
                            QStringLiteral("Couldn't start transaction ") + tx.status().message);
    if (!tx)
        return tx.status();
    auto fail = [](const QString& step) { return Status::fail(Status::Code::Invalid, QString(), step); };
    auto& exceptions = ctx.file<AptmntExc>();
    auto& items = ctx.file<WorkItems>();
    int made = 0;
    std::vector<int32_t> gone;
    for (const DiaryEntryRow& r : rows) {
        // An appointment's number is never given again, so what it finds is
        // the appointment listed or nothing: never one added since.
        std::optional<Appointment> a;
        if (Status s = ctx.file<Appointment>().fetch(a, Appointment::AppointmentKey, {r.AppointmentId}); !s)
            return s;
        // The occurrence, whatever date the entry was given.
        std::optional<AptmntExc> x;
        if (a)
            if (Status s = exceptions.fetch(x, AptmntExc::ExceptionKey, {r.AppointmentId, r.OccurrenceDate}); !s)
                return s;
        // Another station may have deleted, moved or replaced it since the
        // list was read: only an occurrence that still stands is billed.
        if (!a || !occurrenceStands(*a, x ? &*x : nullptr, r.OccurrenceDate)) {
            gone.push_back(r.id);
            continue;
        }
        if (x && x->WORKITEMID > 0)
            continue; // converted meanwhile, by this user or another
        std::optional<Matter> m;
        if (Status s = ctx.file<Matter>().fetch(m, Matter::CodeKey, {r.MatterId}); !s)
            return s;
        if (!m)
            return fail(QStringLiteral("Couldn't locate matter"));
        WorkItems w = items.prime();
        w.JobCode = r.MatterId;
        w.ItemType = 1;
        w.ItemDate = r.AppointmentDate;
        w.ItemTime = r.AppointmentTime;
        w.FEEEARNER.clear();
        w.FEETYPE.clear();
        w.QuantityType = r.QuantityType.left(1);
        w.Quantity = r.Quantity;
        w.Price = r.Price;
        w.PriceIncGST = r.PriceIncGST;
        w.GST = r.GST;
        w.GSTCHARGED = w.PRICECHARGED = w.PRICEINCGSTCHARGED = Decimal{0, 2};
        w.InvoiceCode = 0;
        w.AdditionalText = r.Description;
        w.Comment = r.Notes;
        if (Status s = items.insert(w); !s)
            return fail(QStringLiteral("Couldn't insert Work Item"));
        ++made;
        if (x) {
            x->WORKITEMID = w.WORKITEMCODE;
            if (Status s = exceptions.update(*x); !s)
                return fail(QStringLiteral("Couldn't update Exception"));
        } else {
            AptmntExc n{};
            n.APPOINTMENTID = r.AppointmentId;
            n.ExceptionDate = r.OccurrenceDate;
            n.WORKITEMID = w.WORKITEMCODE;
            if (Status s = exceptions.insert(n); !s)
                return fail(QStringLiteral("Couldn't create Exception"));
        }
    }
    // The matters' totals are recomputed once each, just before COMMIT.
    if (Status s = tx.commit(); !s)
        return s;
    created = made;
    removed = std::move(gone);
    return Status::ok();
}

} // namespace zarn
