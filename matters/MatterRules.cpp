/*
 * Holds the matter form's rules outside the form: defaults for a new matter, the fields a
 * duplicate resets, the ordered save checks, and the solicitor's display text. The name checks
 * read Matter by its name and short-name keys and skip the record with the edited JobCode, so an
 * edit that keeps its own names passes.
 */
#include "matters/MatterRules.h"

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "matters/RecordCopy.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Drops trailing whitespace only, so a leading space stays part of the name; for example " Alpha
// " becomes " Alpha".
QString rtrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// A check that failed shows its message once and names the field to focus.
MatterField refuse(MatterField field, const QString& title, const QString& text)
{
    showMessage(title, text, Icon::Information);
    return field;
}

// A question: No stops the save on the field, Yes goes on.
bool confirmed(const QString& title, const QString& text, Icon icon)
{
    // No is also the default button, so accepting the default stops the save.
    return ask(title, text, icon, Button::Yes | Button::No, Button::No) == Button::Yes;
}

} // namespace

Status readSystemRecord(ThreadContext& ctx, System& out)
{
    auto& fm = ctx.file<System>();
    std::vector<System> all;
    if (Status s = fm.readAll(all); !s)
        return s;
    // Only the first stored record is used; an empty file yields fm.prime()'s values.
    out = all.empty() ? fm.prime() : all.front();
    return Status::ok();
}

void primeMatter(Matter& m, const System& settings, int32_t startDate)
{
    m.GSTType = settings.GSTType;
    m.RatePerHour = settings.HOURLYBASERATE;
    m.RatePerDay = settings.DAILYBASERATE;
    m.Date = startDate;
    m.Active = 1;
    m.BillingMethod = QStringLiteral("T");
    m.Notes.clear();
}

Status matterNameInUse(ThreadContext& ctx, const Matter& m, bool& inUse)
{
    inUse = false;
    const QString name = rtrim(m.Matter);
    std::vector<Matter> same;
    if (Status s = ctx.file<Matter>().read(same, Matter::MatterKey, {name}); !s)
        return s;
    // The key ignores case; the name must match exactly.
    for (const Matter& other : same)
        inUse = inUse || (other.JobCode != m.JobCode && rtrim(other.Matter) == name);
    return Status::ok();
}

// Unlike matterNameInUse, every record the key returns counts, with no exact comparison
// afterwards, so any ShortnameKey match with another JobCode marks the name as in use.
Status shortNameInUse(ThreadContext& ctx, const Matter& m, bool& inUse)
{
    inUse = false;
    std::vector<Matter> same;
    if (Status s = ctx.file<Matter>().read(same, Matter::ShortnameKey, {rtrim(m.ShortName)}); !s)
        return s;
    for (const Matter& other : same)
        inUse = inUse || other.JobCode != m.JobCode;
    return Status::ok();
}

Matter duplicateMatter(const Matter& primed, const Matter& source)
{
    // Starts as a full copy of the source, then takes the new JobCode and each of the six totals
    // from the primed record, so none of the source's money figures carry over.
    Matter m = source;
    m.JobCode = primed.JobCode;
    m.ShortName.clear();
    for (Decimal Matter::*total : {&Matter::ReceivedValue, &Matter::InvoicedValue, &Matter::UNBILLEDVALUE,
                                   &Matter::TotalValue, &Matter::EstimateFromTotal, &Matter::EstimateToTotal})
        m.*total = primed.*total;
    takeNewIdentity(m, primed);
    return m;
}

// Stops at the first failure, in this order: blank name, blank short name, no firm, duplicate
// name, duplicate short name, billing questions, costs agreement date. The blank checks come
// before the reads, so an empty name never reaches the database.
MatterField checkMatterSave(ThreadContext& ctx, const Matter& m)
{
    if (m.Matter.trimmed().isEmpty())
        return refuse(MatterField::Matter, QStringLiteral("Matter Name"),
                      QStringLiteral("You have not entered anything for the matter name"));
    if (m.ShortName.trimmed().isEmpty())
        return refuse(MatterField::ShortName, QStringLiteral("Short Name"),
                      QStringLiteral("You have not entered anything for the short name"));
    if (m.FirmCode == 0)
        return refuse(MatterField::Solicitor, QStringLiteral("Instructing Solicitor/Direct Brief"),
                      QStringLiteral("You have not selected an Instructing Solicitor/Direct Brief for this matter"));
    bool inUse = false;
    if (Status s = matterNameInUse(ctx, m, inUse); !s) {
        showFileError(s);
        return MatterField::Matter;
    }
    if (inUse)
        return refuse(MatterField::Matter, QStringLiteral("Matter Name"),
                      QStringLiteral(
                          "This matter name is already in use. You cannot have two matters with the same name"));
    if (Status s = shortNameInUse(ctx, m, inUse); !s) {
        showFileError(s);
        return MatterField::ShortName;
    }
    if (inUse)
        return refuse(MatterField::ShortName, QStringLiteral("Short Name"),
                      QStringLiteral("The short matter name is already in use. You cannot have two matters with the "
                                     "same short name"));

    const Decimal zero;
    // A rate at or below zero counts as missing; for example, 150 an hour with 0 a day still asks
    // the question.
    const bool rateMissing = m.RatePerHour <= zero || m.RatePerDay <= zero;
    // Trimmed, so a padded code such as "T " still picks its branch; any method other than T or F
    // skips both rate checks.
    const QString method = m.BillingMethod.trimmed();
    if (method == QLatin1String("T") && rateMissing
        && !confirmed(QStringLiteral("Time Costing Rates"),
                      QStringLiteral("You have not entered the hourly/day rate for the Time Costing, is this correct?"),
                      Icon::Information))
        return MatterField::RatePerHour;
    if (method == QLatin1String("F")) {
        // A fixed-amount matter needs a positive FIXEDRATE, with no question offered; only after
        // that comes the missing-rate question.
        if (m.FIXEDRATE <= zero)
            return refuse(MatterField::FixedRate, QStringLiteral("Fixed Amount"),
                          QStringLiteral("You have not entered a rate for the Fixed Amount."));
        if (rateMissing
            && !confirmed(QStringLiteral("Fixed Total"),
                          QStringLiteral("You have not entered the hourly/day rate, is this correct?"),
                          Icon::Information))
            return MatterField::RatePerHour;
    }
    // A zero date counts as not entered; answering No focuses FeeAgreementDate.
    if (m.FEEAGREEMENTDATE == 0
        && !confirmed(QStringLiteral("Costs Agreement Date"),
                      QStringLiteral("You have not entered a date for the costs agreement.|Is this correct?"),
                      Icon::Exclamation))
        return MatterField::FeeAgreementDate;
    return MatterField::None;
}

bool billingRatesChanged(const Matter& opening, const Matter& now)
{
    // GSTType counts alongside both rates, so a change of the GST type alone also makes this true.
    return opening.RatePerHour != now.RatePerHour || opening.RatePerDay != now.RatePerDay
           || opening.GSTType != now.GSTType;
}

void showRatesChanged()
{
    showMessage(QStringLiteral("Rates Changed"),
                QStringLiteral(
                    "You have changed the billing rates for this matter.||This will NOT change existing time "
                    "entries!||If you want to change existing time entries, go to the Time & Billing window "
                    "for this matter,|then on the Tools menu select Re-calc Time Entries."),
                Icon::Information);
}

void showGstFreeWarning()
{
    ask(QStringLiteral("GST Free"),
        QStringLiteral("This option should only be used for GST Free supply of Services.|Please contact you accountant "
                       "for advice as to whether you should be charging no GST."),
        Icon::Question, Button::Ok);
}

Status solicitorDisplay(ThreadContext& ctx, int32_t firmCode, QString& out, QString* name)
{
    out.clear();
    if (name)
        name->clear();
    std::optional<Person> p;
    // Firm code 0 skips the read and leaves p empty, so it shows the invitation, just as a code
    // without a record does.
    if (firmCode != 0)
        if (Status s = ctx.file<Person>().fetch(p, Person::CodeKey, {firmCode}); !s)
            return s;
    if (!p) {
        out = QStringLiteral("Click button to select Instructing Solicitor/Direct Brief --->>");
        return Status::ok();
    }
    // A firm without a suburb is shown by its name alone.
    out = rtrim(p->ContactName);
    if (name)
        *name = out;
    // A suburb of only spaces counts as none; for example, name "Alpha Legal  " with suburb
    // "North" gives "Alpha Legal - North", and name holds "Alpha Legal".
    if (const QString suburb = rtrim(p->Suburb); !suburb.trimmed().isEmpty())
        out += QStringLiteral(" - ") + suburb;
    return Status::ok();
}

} // namespace zarn
