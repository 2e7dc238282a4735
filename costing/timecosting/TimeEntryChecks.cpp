/*
 * Checks a time entry before it is saved by running each form's table of steps in order. The first
 * step whose test fails shows its message or asks its question, and a refusal returns the field to
 * focus. A question answered Yes moves on to the next step. Once every step passes, the in-place
 * form also rewrites a time entry's amounts through TimeEntryPrice::forSave.
 */
#include "costing/timecosting/TimeEntryChecks.h"

#include "costing/pricing/ConvertQuantity.h"
#include "costing/pricing/TimeEntryPrice.h"
#include "dictionary/tables/WorkItems.h"

namespace zarn {

namespace {

using Step = TimeEntryCheckStep;
using Test = Step::Test;
using Field = TimeEntryField;

const QString kTimeCosting = QStringLiteral("Time Costing");
const QString kNoDate = QStringLiteral("You must enter a date!");
const QString kNoText = QStringLiteral("You need to enter some text for the item");
const QString kZeroQuantity = QStringLiteral("You have entered a quantity of 0. Is this correct?");
const QString kZeroPrice = QStringLiteral("You have entered a value of $0.00. Are you sure this is correct");
const QString kTooLong =
    QStringLiteral("The duration is too long to be kept as hh:mm.|Please enter it in hours or days instead.");

// All three forms share this step. It refuses outright, leaves the focus on the quantity, and is
// skipped for disbursements.
Step tooLong()
{
    return {Test::TooLong, kTimeCosting, kTooLong, Icon::Exclamation, false, Field::Quantity, Field::None, true};
}

bool isZeroQuantity(const WorkItems& item, char type)
{
    // 0:00 is stored as 1 (a time value), so it counts as nothing too.
    if (type == 'X')
        return item.Quantity <= Decimal(1);
    return item.Quantity.isZero();
}

bool failsTest(const Step& step, const WorkItems& item)
{
    const char type = QuantityType::code(item.QuantityType);
    switch (step.test) {
    case Test::NoDate: return item.ItemDate == 0;
    case Test::NoText: return item.AdditionalText.trimmed().isEmpty();
    case Test::NotTimeEntry: return item.ItemType != 1;
    // A fixed amount may have any quantity, so type F never raises the zero-quantity question.
    case Test::ZeroQuantity: return type != 'F' && isZeroQuantity(item, type);
    case Test::UnknownType: return type == 0;
    // Only hh:mm quantities are bounded here; hours, minutes and days pass whatever their size.
    case Test::TooLong: return type == 'X' && item.Quantity > largestQuantity();
    case Test::ZeroPrice: return item.Price.isZero();
    }
    return false;
}

} // namespace

// Each table is built once, on the first call, and returned by reference. The order decides which
// message the user sees first: the timer asks the $0.00 question before the quantity one, and only
// the day book refuses a non-time item.
const std::vector<TimeEntryCheckStep>& timeEntryCheckSteps(TimeEntryForm form)
{
    static const std::vector<Step> dayBook{
        {Test::NoDate, kTimeCosting, kNoDate, Icon::Information, false, Field::Date},
        {Test::NoText, kTimeCosting, kNoText, Icon::Information, false, Field::Text},
        {Test::NotTimeEntry, QString(), QStringLiteral("Invalid item type"), Icon::None, false, Field::None},
        {Test::ZeroQuantity, kTimeCosting, kZeroQuantity, Icon::Information, true, Field::Quantity},
        {Test::UnknownType, kTimeCosting,
         QStringLiteral("You must specify what type of item it is.|Time, Days, Minutes, Hours, F - Fixed"),
         Icon::Information, false, Field::QuantityType},
        tooLong(),
        {Test::ZeroPrice, kTimeCosting, kZeroPrice, Icon::Exclamation, true, Field::Price, Field::PriceIncGST},
    };
    static const std::vector<Step> inPlace{
        {Test::NoDate, kTimeCosting, kNoDate, Icon::Information, false, Field::Date},
        {Test::NoText, kTimeCosting, kNoText, Icon::Information, false, Field::Text},
        {Test::ZeroQuantity, kTimeCosting, kZeroQuantity, Icon::Question, true, Field::Quantity, Field::None, true},
        {Test::UnknownType, kTimeCosting,
         QStringLiteral("You must specify what type of item it is.|Time(hh:mm), Days, Minutes, Hours or Fixed"),
         Icon::Information, false, Field::QuantityType, Field::None, true},
        tooLong(),
        {Test::ZeroPrice, kTimeCosting, kZeroPrice, Icon::Exclamation, true, Field::Price},
    };
    static const std::vector<Step> timer{
        {Test::NoDate, kTimeCosting, kNoDate, Icon::Information, false, Field::Date},
        {Test::NoText, kTimeCosting, kNoText, Icon::Information, false, Field::Text},
        {Test::ZeroPrice, kTimeCosting, kZeroPrice, Icon::Exclamation, true, Field::Price},
        {Test::ZeroQuantity, kTimeCosting, kZeroQuantity, Icon::Question, true, Field::Quantity},
        {Test::UnknownType, kTimeCosting,
         QStringLiteral("You must specify what type of item it is.|D - Day, M - Minutes, H - Hour, F - Fixed"),
         Icon::Information, false, Field::QuantityType},
        tooLong(),
    };
    // Any form value not listed here falls back to the day book's table.
    switch (form) {
    case TimeEntryForm::InPlace: return inPlace;
    case TimeEntryForm::Timer: return timer;
    case TimeEntryForm::DayBook: break;
    }
    return dayBook;
}

TimeEntryCheck checkTimeEntry(WorkItems& item, TimeEntryForm form, uint8_t matterGSTType, const Decimal& taxRate)
{
    const bool timeEntry = item.ItemType == 1;
    for (const Step& step : timeEntryCheckSteps(form)) {
        // A disbursement skips the steps marked timeEntriesOnly; in the in-place table these are
        // the zero-quantity, type and too-long checks.
        if ((step.timeEntriesOnly && !timeEntry) || !failsTest(step, item))
            continue;
        // On a GST-inclusive matter, the day book's $0.00 step puts the focus on the price
        // including GST; every other step has no inclusive focus and keeps its own.
        const Field focus =
            matterGSTType == GST::Inclusive && step.focusInclusive != Field::None ? step.focusInclusive : step.focus;
        if (step.question) {
            // A Yes answer moves on, so a later step can still refuse the same entry.
            if (ask(step.title, step.text, step.icon, Button::Yes | Button::No, Button::No) == Button::Yes)
                continue;
        } else {
            showMessage(step.title, step.text, step.icon);
        }
        return {false, focus};
    }
    // This runs only after every step has passed. For example, on a GST-inclusive matter at 10.00,
    // a typed inclusive 110.00 becomes a price of 100.00 and GST of 10.00.
    if (form == TimeEntryForm::InPlace && timeEntry) {
        const TimeEntryPrice saved =
            TimeEntryPrice{item.Price, item.GST, item.PriceIncGST}.forSave(matterGSTType, taxRate);
        item.Price = saved.price;
        item.GST = saved.gst;
        item.PriceIncGST = saved.priceIncGST;
    }
    return {true, TimeEntryField::None};
}

Decimal largestQuantity()
{
    const TableDef& t = WorkItems::table();
    // Reads the declared precision and scale of the Quantity column, so the limit follows the
    // table definition.
    const auto& c = t.columns().at(static_cast<size_t>(t.columnIndex(u"Quantity")));
    int64_t units = 1;
    for (int i = 0; i < c.precision; ++i)
        units *= 10;
    // The result is all nines across the precision's digits at the column's scale; a precision of
    // 5 and a scale of 2 would give 999.99.
    return Decimal(units - 1, c.scale);
}

void tellEntrysMatterGone(const QString& shortName)
{
    // The short name is trimmed of padding before it goes into the message.
    showMessage(QStringLiteral("Matter Not Found"),
                QStringLiteral("The matter %1 has been deleted by another station. This time entry cannot be saved "
                               "to it.")
                    .arg(shortName.trimmed()),
                Icon::Exclamation);
}

} // namespace zarn
