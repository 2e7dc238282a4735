/*
 * Runs the reprice walk over a matter's time entries from a modal window. repriceTimeEntries calls
 * back once per offer; the window shows the entry's current and new amounts and asks Yes or No. A
 * second callback records write failures. Failures and the entries the walk never reached are
 * gathered in a SaveRun and reported once at the end. RecalcTimeEntries switches the context's
 * request to Process for the life of the window and puts the old request back after Run returns.
 */
#include "billing/timebilling/RecalcTimeEntries.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "costing/pricing/ConvertQuantity.h"
#include "framework/windows/SaveRun.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Formats an amount through the money picture and trims the padding the picture leaves, so the
// right-aligned cells hold only the figures.
QString amount(const Decimal& d)
{
    return Picture(u"@n$-12.2b").format(d).trimmed();
}

// A time entry as a message names it: its date and the start of its text.
QString entryName(const WorkItems& w)
{
    // Only the first line of the text is used. A line longer than 60 characters is cut to 57 and
    // given three dots, so a 75-character line shows as 60.
    QString text = w.AdditionalText.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (text.size() > 60)
        text = text.left(57) + QStringLiteral("...");
    return QStringLiteral("the time entry of %1 \"%2\"")
        .arg(Picture(u"@d17b").format(int64_t(w.ItemDate)).trimmed(), text);
}

} // namespace

RecalcTimeEntriesWindow::RecalcTimeEntriesWindow(ThreadContext& ctx, const Matter& matter,
                                                 const PricingSettings& settings, QWidget* parent)
    : AppFormManager(QStringLiteral("RecalcTimeEntries"), ctx, parent), m_matter(matter), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Recalc Time Entries"));
    auto* layout = new QVBoxLayout(this);
    for (const char* line :
         {"This function uses the rates specified on the matter to calculate the new rates.",
          "As such you need to change the rates before recalculating the Time Entries",
          "This process will prompt you for each Time Entry ", "to make sure you want to change it."})
        layout->addWidget(new QLabel(QString::fromLatin1(line), this));

    auto* entry = new QGridLayout;
    m_date = new QLabel(this);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    // Sized for four lines of text plus the frame on both sides and a small margin. The box is
    // read-only because the window only shows the entry and never edits it.
    m_text->setFixedHeight(4 * m_text->fontMetrics().lineSpacing() + 2 * m_text->frameWidth() + 8);
    m_quantity = new QLabel(this);
    m_type = new QLabel(this);
    entry->addWidget(new QLabel(QStringLiteral("Date"), this), 0, 0);
    entry->addWidget(m_date, 0, 1);
    entry->addWidget(new QLabel(QStringLiteral("Quantity"), this), 0, 2);
    entry->addWidget(m_quantity, 0, 3);
    entry->addWidget(m_type, 0, 4);
    entry->addWidget(m_text, 1, 0, 1, 5);
    layout->addLayout(entry);

    auto* amounts = new QGridLayout;
    int column = 1;
    for (const char* heading : {"Ex GST", "GST", "Inc GST"}) {
        auto* h = new QLabel(QString::fromLatin1(heading), this);
        h->setAlignment(Qt::AlignRight);
        amounts->addWidget(h, 0, column++);
    }
    // Each amount cell is at least as wide as "$999,999.99" in the window's font plus 8 pixels, so
    // the three columns stay aligned whatever values are shown.
    const auto cell = [this, amounts](int row, int col) {
        auto* l = new QLabel(this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("$999,999.99")) + 8);
        amounts->addWidget(l, row, col);
        return l;
    };
    amounts->addWidget(new QLabel(QStringLiteral("Current Price "), this), 1, 0);
    m_price = cell(1, 1);
    m_gst = cell(1, 2);
    m_priceInc = cell(1, 3);
    amounts->addWidget(new QLabel(QStringLiteral("New Price"), this), 2, 0);
    m_newPrice = cell(2, 1);
    m_newGST = cell(2, 2);
    m_newPriceInc = cell(2, 3);
    layout->addLayout(amounts);

    m_recalc = new QPushButton(QStringLiteral("Recalc Entries"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_recalc);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    setCancelButton(m_cancel);
    // The whole walk, with every one of its questions, finishes before TakeCompleted is called.
    connect(m_recalc, &QPushButton::clicked, this, [this] {
        recalc();
        TakeCompleted();
    });
}

RecalcTimeEntriesWindow::~RecalcTimeEntriesWindow() = default;

void RecalcTimeEntriesWindow::show(const RepriceOffer& offer)
{
    const WorkItems& w = offer.item;
    m_date->setText(Picture(u"@d17b").format(int64_t(w.ItemDate)).trimmed());
    m_text->setPlainText(w.AdditionalText);
    const std::optional<QuantityEntry> e = quantityEntryFor(w.QuantityType);
    // The quantity uses its type's own picture only when that picture is a time picture (starting
    // "@T"). Any other type, including one with no quantity entry, is shown as a plain number with
    // two decimals.
    m_quantity->setText(e && e->picture.startsWith(QLatin1String("@T"))
                            ? Picture(e->picture).format(w.Quantity).trimmed()
                            : Picture(u"@n8.2b").format(w.Quantity).trimmed());
    m_type->setText(w.QuantityType);
    m_price->setText(amount(w.Price));
    m_gst->setText(amount(w.GST));
    m_priceInc->setText(amount(w.PriceIncGST));
    m_newPrice->setText(amount(offer.now.price));
    m_newGST->setText(amount(offer.now.gst));
    m_newPriceInc->setText(amount(offer.now.priceIncGST));
}

RepriceRun RecalcTimeEntriesWindow::recalc()
{
    // The button stays disabled while the walk's Yes/No questions are open, so a second click
    // cannot start a walk inside the first. It is enabled again before the run is returned.
    m_recalc->setEnabled(false);
    SaveRun saving;
    // Holds the entry last offered, so the failure callback, which receives only a Status, can
    // name the entry in its message.
    WorkItems offered;
    const RepriceRun run = repriceTimeEntries(
        context(), m_settings, m_matter.JobCode,
        [this, &offered](const RepriceOffer& offer) {
            show(offer);
            offered = offer.item;
            // Only Yes accepts the new amounts. No is the default button, so pressing Enter leaves
            // the entry unchanged.
            return ask(QStringLiteral("Change Time Entry"),
                       QStringLiteral("Do you want change the amount on this Time Entry?"), Icon::Information,
                       Button::Yes | Button::No, Button::No)
                   == Button::Yes;
        },
        [&saving, &offered](const Status& s) { saving.failed(s, entryName(offered)); });
    // Entries the walk did not reach go into the same report as the failures, and tell shows that
    // report once.
    for (const WorkItems& w : run.notReached)
        saving.notReached(entryName(w));
    saving.tell();
    m_recalc->setEnabled(true);
    return run;
}

void RecalcTimeEntries(ThreadContext& ctx, const Matter& matter, const PricingSettings& settings, QWidget* parent)
{
    // The caller's request is restored after the modal Run returns.
    const Request was = ctx.GlobalRequest;
    ctx.GlobalRequest = Request::Process;
    RecalcTimeEntriesWindow window(ctx, matter, settings, parent);
    window.Run();
    ctx.GlobalRequest = was;
}

} // namespace zarn
