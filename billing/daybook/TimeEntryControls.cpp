/*
 * Shows one time entry in edit controls and keeps its charges in step with what the user types.
 * setEntry copies a WorkItems record into m_item and the controls. Each accepted edit first runs
 * takeControls to read every control back into m_item, then either reprices from the rates
 * (duration, type, matter, fee earner, work type) or works out the GST from a typed charge,
 * redraws, and emits priced. The matter's GST type, read in takeMatter, hides the inclusive charge
 * for GST-free matters, and takeControls then leaves PriceIncGST alone. The invoice text and notes
 * are read-only lines, and their contents change only through the long-text editor or setTexts.
 */
#include "billing/daybook/TimeEntryControls.h"

#include <optional>

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "costing/pricing/CalculateTimeEntry.h"
#include "costing/pricing/ConvertQuantity.h"
#include "costing/timecosting/TimeEntryChecks.h"
#include "datafile/PracticeSession.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/System.h"
#include "framework/editor/UpdateAdditionalText.h"
#include "framework/windows/FormFields.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

constexpr int kTextSize = 10000; // WKI:AdditionalText and WKI:Comment

// The display picture for a quantity type; a type with no quantity entry falls back to a general
// two-decimal number picture.
QString pictureOf(const QString& type)
{
    const std::optional<QuantityEntry> e = quantityEntryFor(type);
    return e ? e->picture : QStringLiteral("@n17.2");
}

// The first line of a long text, for a one-line entry.
QString firstLine(const QString& text)
{
    // A text without a newline comes back trimmed and whole; "Letter sent\nto client" becomes
    // "Letter sent ...".
    const QString t = text.trimmed();
    const qsizetype end = t.indexOf(QLatin1Char('\n'));
    return end < 0 ? t : t.left(end).trimmed() + QStringLiteral(" ...");
}

} // namespace

TimeEntryControls::TimeEntryControls(ThreadContext& ctx, bool feeFields, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    m_date = new DateField(this);
    m_time = new QComboBox(this);
    // The time choices are the 48 half-hour steps of the day, each holding its value as item data;
    // setTimeChoice adds any other stored time.
    const Picture t7(u"@T7");
    for (int k = 0; k < 48; ++k) {
        const int32_t value = 1 + k * 180000;
        m_time->addItem(t7.format(int64_t(value)).trimmed(), value);
    }
    m_quantity = new QLineEdit(this);
    m_type = new QComboBox(this);
    // The choices string alternates a label and a value; each value loses its first character
    // before it is stored as item data, and an odd last item is ignored.
    const QStringList choices = QuantityType::Choices.toString().split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < choices.size(); i += 2)
        m_type->addItem(choices[i], choices[i + 1].mid(1));
    m_price = new MoneyField(QStringLiteral("@n-14.2"), this);
    m_priceInc = new MoneyField(QStringLiteral("@n-14.2"), this);
    m_text = new QLineEdit(this);
    // Read-only so that no text is typed in place: the event filter turns a click or key into the
    // long-text editor.
    m_text->setReadOnly(true);
    m_text->setPlaceholderText(QStringLiteral("Click to write the invoice text"));
    m_text->installEventFilter(this);
    m_notes = new QLineEdit(this);
    m_notes->setReadOnly(true);
    m_editComment = new QPushButton(QStringLiteral("..."), this);
    m_editComment->setToolTip(QStringLiteral("Edit the notes"));
    m_editComment->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_date->edit()->setMinimumWidth(m_date->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto add = [&](int r, int c, const QString& text, QWidget* w, int span = 1) {
        auto* l = new QLabel(text, this);
        l->setBuddy(w);
        grid->addWidget(l, r, c);
        grid->addWidget(w, r, c + 1, 1, span);
        return l;
    };
    add(0, 0, QStringLiteral("Date"), m_date);
    add(0, 2, QStringLiteral("Time"), m_time);
    add(0, 4, QStringLiteral("Duration"), m_quantity);
    add(0, 6, QStringLiteral("Type"), m_type);
    add(1, 0, QStringLiteral("Charge Ex-GST"), m_price);
    m_priceIncPrompt = add(1, 2, QStringLiteral("Charge Inc-GST"), m_priceInc);
    // Without fee fields both pointers stay null, and setEntry and takeControls test m_feeEarner
    // before using either one.
    if (feeFields) {
        m_feeEarner = new QLineEdit(this);
        m_feeType = new QLineEdit(this);
        for (QLineEdit* e : {m_feeEarner, m_feeType}) {
            e->setMaxLength(10);
            connect(e, &QLineEdit::editingFinished, this, [this, e] {
                // Clearing the flag before repricing means a second editingFinished with no new
                // typing, such as one from a focus change, does not reprice again.
                if (e->isModified()) {
                    e->setModified(false);
                    reprice();
                }
            });
        }
        add(1, 4, QStringLiteral("Fee Earner"), m_feeEarner);
        add(1, 6, QStringLiteral("Work Type"), m_feeType);
    }
    add(2, 0, QStringLiteral("Invoice Text"), m_text, 7);
    add(3, 0, QStringLiteral("Notes"), m_notes, 6);
    grid->addWidget(m_editComment, 3, 7, Qt::AlignLeft);
    // Only the field columns stretch; the label columns keep their natural width.
    for (int c : {1, 3, 5, 7})
        grid->setColumnStretch(c, 1);

    connect(m_quantity, &QLineEdit::editingFinished, this, [this] {
        if (m_quantity->isModified()) {
            m_quantity->setModified(false);
            quantityAccepted();
        }
    });
    connect(m_type, &QComboBox::activated, this, [this] { typeChosen(m_type->currentData().toString()); });
    connect(m_price, &QLineEdit::editingFinished, this, [this] {
        if (m_price->isModified()) {
            m_price->setModified(false);
            priceAccepted();
        }
    });
    connect(m_priceInc, &QLineEdit::editingFinished, this, [this] {
        if (m_priceInc->isModified()) {
            m_priceInc->setModified(false);
            priceIncAccepted();
        }
    });
    connect(m_editComment, &QPushButton::clicked, this, [this] { editNotes(); });
}

void TimeEntryControls::setEntry(const WorkItems& item)
{
    // m_item and m_typeInUse must be set before showQuantity, and takeMatter must run before
    // showAmounts, because those read the type in use and the GST type.
    m_item = item;
    m_typeInUse = item.QuantityType;
    m_date->setDate(item.ItemDate);
    setTimeChoice(item.ItemTime);
    // A type missing from the list gives index -1, which leaves the box showing no choice.
    m_type->setCurrentIndex(m_type->findData(item.QuantityType.trimmed()));
    if (m_feeEarner) {
        m_feeEarner->setText(item.FEEEARNER.trimmed());
        m_feeType->setText(item.FEETYPE.trimmed());
    }
    takeMatter(item.JobCode);
    showQuantity();
    showAmounts();
    showTexts();
}

void TimeEntryControls::setTimeChoice(int32_t time)
{
    int i = m_time->findData(time);
    // A zero time that matches no choice leaves no selection, and takeControls then stores 0.
    if (i < 0 && time > 0) {
        // A time off the half hours (a timer's) is kept as it is.
        m_time->addItem(Picture(u"@T7").format(int64_t(time)).trimmed(), time);
        i = m_time->count() - 1;
    }
    m_time->setCurrentIndex(i);
}

Decimal TimeEntryControls::readQuantity(const QString& type) const
{
    const Picture p(pictureOf(type));
    const QString text = m_quantity->text().trimmed();
    // The text shows the quantity held (one stored to the second shows to
    // the minute): unchanged, the quantity priced is the one saved.
    if (type == m_typeInUse && text == p.format(m_item.Quantity).trimmed())
        return m_item.Quantity;
    // For type code 'X' the text is read as a time and held as a whole number with two places;
    // unreadable text of either kind keeps the stored quantity instead of failing.
    if (QuantityType::code(type) == 'X') {
        const std::optional<int32_t> t = p.readTime(text);
        return t ? Decimal::fromWhole(*t, 2) : m_item.Quantity;
    }
    const std::optional<Decimal> d = p.readNumber(text);
    return d ? d->rounded(2) : m_item.Quantity;
}

void TimeEntryControls::takeControls()
{
    m_item.ItemDate = m_date->date();
    m_item.ItemTime = m_time->currentIndex() >= 0 ? m_time->currentData().toInt() : 0;
    m_item.Quantity = readQuantity(m_typeInUse);
    m_item.QuantityType = m_typeInUse;
    m_item.Price = m_price->value();
    // A GST-free matter hides the inclusive charge, so its unseen value is not read back over the
    // priced figure.
    if (m_gstType != GST::Free)
        m_item.PriceIncGST = m_priceInc->value();
    if (m_feeEarner) {
        m_item.FEEEARNER = m_feeEarner->text().trimmed();
        m_item.FEETYPE = m_feeType->text().trimmed();
    }
}

// The reference is to m_item itself, so later edits or calls change what a caller holds.
const WorkItems& TimeEntryControls::entry()
{
    takeControls();
    return m_item;
}

void TimeEntryControls::setMatter(int32_t jobCode)
{
    // The typed values are taken first; otherwise setting the matter and repricing would work on
    // the figures last shown.
    takeControls();
    m_item.JobCode = jobCode;
    takeMatter(jobCode);
    reprice();
}

// The matter's GST type rules the charges shown; its name is kept to name it
// should another station delete it.
void TimeEntryControls::takeMatter(int32_t jobCode)
{
    std::optional<Matter> m;
    // A failed read is reported and then treated as no matter: GST exclusive and an empty name, so
    // reprice skips its existence check.
    if (Status s = m_ctx.file<Matter>().fetch(m, Matter::CodeKey, {jobCode}); !s)
        showFileError(s);
    m_gstType = m ? m->GSTType : GST::Exclusive;
    m_matterName = m ? m->ShortName.trimmed() : QString();
    // Reset so that a newly taken matter's deletion is reported again.
    m_matterGoneTold = false;
    m_priceInc->setVisible(m_gstType != GST::Free);
    m_priceIncPrompt->setVisible(m_gstType != GST::Free);
}

void TimeEntryControls::setElapsed(const Decimal& hhmm)
{
    m_item.Quantity = hhmm;
    // The timer's value is converted from type 'X' into the type in use; the local string receives
    // the conversion's result, so m_typeInUse stays as it was.
    QString current = QStringLiteral("X");
    ConvertQuantity(m_typeInUse, m_item.Quantity, current);
    showQuantity();
    reprice();
}

void TimeEntryControls::reprice()
{
    // An entry without a matter is never priced, and its amounts stay as they were.
    if (m_item.JobCode <= 0)
        return;
    if (!m_matterName.isEmpty()) {
        // A timer reprices as it ticks: the matter's loss is told once.
        std::optional<Matter> now;
        if (Status s = m_ctx.file<Matter>().fetch(now, Matter::CodeKey, {m_item.JobCode}); !s) {
            showFileError(s);
            return;
        }
        if (!now) {
            if (!m_matterGoneTold) {
                m_matterGoneTold = true;
                tellEntrysMatterGone(m_matterName);
            }
            return;
        }
    }
    PricingSettings settings;
    std::optional<System> sys;
    // If the system record cannot be read, the error is shown and pricing goes ahead with default
    // settings.
    if (Status s = m_ctx.file<System>().readFirst(sys, System::BarristerKey); !s)
        showFileError(s);
    if (sys)
        settings = PricingSettings::of(*sys);
    const TimeEntryPrice p = CalculateTimeEntry(m_ctx, settings, TimeEntryInput::of(m_item));
    m_item.Price = p.price;
    m_item.GST = p.gst;
    m_item.PriceIncGST = p.priceIncGST;
    showAmounts();
    Q_EMIT priced();
}

void TimeEntryControls::quantityAccepted()
{
    // The typed duration is read with the current type's picture, then shown back in that
    // picture's form.
    takeControls();
    showQuantity();
    reprice();
}

void TimeEntryControls::typeChosen(const QString& type)
{
    // A type with code 0 is refused with a prompt and nothing is converted.
    if (QuantityType::code(type) == 0) {
        showMessage(QStringLiteral("Time Costing"),
                    QStringLiteral(
                        "You must specify what type of item it is.|D - Day, M - Minutes, H - Hour, F - Fixed"),
                    Icon::Information);
        m_type->setFocus();
        return;
    }
    // Controls are taken before the conversion so the duration shown is read with the old type's
    // picture; ConvertQuantity then converts it to the new type and updates m_typeInUse, which the
    // entry records.
    takeControls();
    ConvertQuantity(type, m_item.Quantity, m_typeInUse);
    m_item.QuantityType = m_typeInUse;
    m_type->setCurrentIndex(m_type->findData(type));
    showQuantity();
    reprice();
}

void TimeEntryControls::priceAccepted()
{
    takeControls();
    // A typed charge is kept as typed, with GST and the inclusive charge derived at the session's
    // GST rate; the rates are not consulted.
    const TimeEntryPrice p = TimeEntryPrice::fromPrice(m_item.Price, practiceSession().GSTRate);
    m_item.GST = p.gst;
    m_item.PriceIncGST = p.priceIncGST;
    showAmounts();
    Q_EMIT priced();
}

void TimeEntryControls::priceIncAccepted()
{
    takeControls();
    // The reverse of priceAccepted: the ex-GST charge and the GST are derived from the typed
    // inclusive charge.
    const TimeEntryPrice p = TimeEntryPrice::fromPriceIncGST(m_item.PriceIncGST, practiceSession().GSTRate);
    m_item.Price = p.price;
    m_item.GST = p.gst;
    showAmounts();
    Q_EMIT priced();
}

void TimeEntryControls::showQuantity()
{
    m_quantity->setText(Picture(pictureOf(m_typeInUse)).format(m_item.Quantity).trimmed());
    // Marked unmodified so that the next editingFinished does not treat shown text as typed.
    m_quantity->setModified(false);
}

void TimeEntryControls::showAmounts()
{
    m_price->setValue(m_item.Price);
    m_priceInc->setValue(m_item.PriceIncGST);
}

void TimeEntryControls::showTexts()
{
    m_text->setText(firstLine(m_item.AdditionalText));
    m_text->setToolTip(m_item.AdditionalText);
    m_notes->setText(firstLine(m_item.Comment));
    m_notes->setToolTip(m_item.Comment);
}

void TimeEntryControls::focusOn(TimeEntryField field)
{
    switch (field) {
    case TimeEntryField::Date: m_date->edit()->setFocus(); break;
    case TimeEntryField::Text: m_text->setFocus(Qt::OtherFocusReason); break;
    case TimeEntryField::Quantity: m_quantity->setFocus(); break;
    case TimeEntryField::QuantityType: m_type->setFocus(); break;
    case TimeEntryField::Price: m_price->setFocus(); break;
    // When the inclusive charge is hidden for a GST-free matter, the focus goes to the ex-GST
    // charge.
    case TimeEntryField::PriceIncGST: (m_priceInc->isVisible() ? m_priceInc : m_price)->setFocus(); break;
    case TimeEntryField::None: break;
    }
}

void TimeEntryControls::editInvoiceText(const QString& typed)
{
    takeControls();
    bool saved = false;
    const QString text = UpdateAdditionalText(m_ctx, m_item.JobCode, QStringLiteral("Invoice Text"),
                                              m_item.AdditionalText + typed, kTextSize, window(), &saved);
    // If the editor was not saved, the text is left as it was, including the key that opened the
    // editor.
    if (saved)
        m_item.AdditionalText = text;
    showTexts();
    // The editor was opened from the text itself, so the focus goes back to the charge.
    focusOn(TimeEntryField::PriceIncGST);
}

void TimeEntryControls::editNotes()
{
    takeControls();
    // The notes are edited with matter code 0, and the editor's return value is taken without
    // checking whether it was saved.
    m_item.Comment = UpdateAdditionalText(m_ctx, 0, QStringLiteral("WIP Notes"), m_item.Comment, kTextSize, window());
    showTexts();
}

void TimeEntryControls::setTexts(const QString& invoiceText, const QString& notes)
{
    m_item.AdditionalText = invoiceText;
    m_item.Comment = notes;
    showTexts();
}

void TimeEntryControls::setTimingLocked(bool locked)
{
    // The invoice text, notes and fee fields are not in the list, so they stay usable while a
    // timer runs.
    for (QWidget* w :
         {static_cast<QWidget*>(m_date), static_cast<QWidget*>(m_time), static_cast<QWidget*>(m_quantity),
          static_cast<QWidget*>(m_type), static_cast<QWidget*>(m_price), static_cast<QWidget*>(m_priceInc)})
        w->setEnabled(!locked);
}

// The invoice text opens the editor when the user clicks or types into it;
// arriving by Tab alone does not, so the keyboard can pass over it.
bool TimeEntryControls::eventFilter(QObject* watched, QEvent* event)
{
    // While the whole control set is disabled, the text neither opens the editor nor swallows
    // events.
    if (watched == m_text && isEnabled()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            editInvoiceText();
            // Returning true consumes the event, so the read-only line never handles it itself.
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool printable = !key->text().isEmpty() && key->text().at(0).isPrint();
            const bool open =
                key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_F2 || printable;
            if (open) {
                // The character that opened the editor is the first one typed.
                editInvoiceText(printable ? key->text() : QString());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zarn
