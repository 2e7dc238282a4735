/*
 * Runs a modal GST calculator whose three fields (the amount excluding GST, the GST and the total)
 * are kept consistent. Each keystroke builds a GSTSplit from the field being typed in, at the
 * window's rate, and rewrites the other two fields. When editing of a field ends, all three are
 * rewritten from the split in the shown format. GSTCalculator reads the rate from the System
 * record and runs the window under a Process request. On OK it copies the split's amount and GST
 * back to the caller.
 */
#include "ledger/windows/GSTCalculator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/System.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const Picture kShown(u"@n17.2");

Decimal readAmount(const QLineEdit* edit)
{
    const auto v = Picture(u"@n-17.2").readNumber(edit->text().trimmed());
    // Text that does not parse counts as 0.00, so clearing a field zeroes the other two. A parsed
    // value is rounded to 2 places before the split is built.
    return v ? v->rounded(2) : Decimal(0, 2);
}

} // namespace

GSTCalculatorWindow::GSTCalculatorWindow(ThreadContext& ctx, const Decimal& amount, const Decimal& rate,
                                         QWidget* parent)
    : AppFormManager(QStringLiteral("GSTCalculator"), ctx, parent), m_rate(rate)
{
    setWindowTitle(QStringLiteral("GST Calculator"));
    setHelpTopic(QStringLiteral("gstcalculator"));
    m_amount = new QLineEdit(this);
    m_gst = new QLineEdit(this);
    m_total = new QLineEdit(this);
    auto* grid = new QGridLayout;
    const char* names[] = {"&Amount", "&GST", "&Total"};
    const char* hints[][2] = {{"Enter a value in the Amount field and", "it will calculate the GST and Total."},
                              {"Enter a value in the GST field and", "it will calculate the Amount and Total."},
                              {"Enter a value in the Total field and", "it will calculate the GST and Amount."}};
    QLineEdit* edits[] = {m_amount, m_gst, m_total};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromLatin1(names[i]), this);
        label->setBuddy(edits[i]);
        edits[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edits[i]->setMinimumWidth(130);
        grid->addWidget(label, i, 0);
        grid->addWidget(edits[i], i, 1);
        grid->addWidget(new QLabel(QString::fromLatin1(hints[i][0]) + QLatin1Char('\n')
                                       + QString::fromLatin1(hints[i][1]),
                                   this),
                        i, 2);
    }
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setOkButton(m_ok);
    setCancelButton(m_cancel);
    // textEdited fires only on the user's typing, not on setText, so display's own writes never
    // start another recalc.
    connect(m_amount, &QLineEdit::textEdited, this, [this] { recalc(Source::Amount); });
    connect(m_gst, &QLineEdit::textEdited, this, [this] { recalc(Source::GST); });
    connect(m_total, &QLineEdit::textEdited, this, [this] { recalc(Source::Total); });
    for (QLineEdit* e : edits)
        connect(e, &QLineEdit::editingFinished, this, [this] { display(m_split, Source(-1)); });
    // The caller's amount is shown rounded to 2 places, and the split is computed from it before
    // the window opens.
    m_amount->setText(kShown.format(amount.rounded(2)).trimmed());
    recalc(Source::Amount);
}

void GSTCalculatorWindow::Open()
{
    AppFormManager::Open();
    // Focus starts on Total with its text selected, so typing a total replaces it at once.
    m_total->setFocus();
    m_total->selectAll();
}

void GSTCalculatorWindow::recalc(Source from)
{
    switch (from) {
    // Each from* call builds the whole split from the single value given, at m_rate.
    case Source::Amount: m_split = GSTSplit::fromAmount(readAmount(m_amount), m_rate); break;
    case Source::GST: m_split = GSTSplit::fromGST(readAmount(m_gst), m_rate); break;
    case Source::Total: m_split = GSTSplit::fromTotal(readAmount(m_total), m_rate); break;
    }
    display(m_split, from);
}

void GSTCalculatorWindow::display(const GSTSplit& s, Source except)
{
    // The field being typed in keeps the user's text.
    if (except != Source::Amount)
        m_amount->setText(kShown.format(s.Amount).trimmed());
    if (except != Source::GST)
        m_gst->setText(kShown.format(s.GST).trimmed());
    if (except != Source::Total)
        m_total->setText(kShown.format(s.Total).trimmed());
}

bool GSTCalculator(ThreadContext& ctx, Decimal& amount, Decimal& gst, QWidget* parent)
{
    // This starting rate stays when the file holds no System record; a failed read ends the call
    // with false instead.
    Decimal rate(1000, 2);
    std::optional<System> sys;
    if (Status s = ctx.file<System>().fetch(sys, System::BarristerKey, {}); !s) {
        showFileError(s);
        return false;
    }
    if (sys)
        rate = sys->TAXRATE;
    const Request was = ctx.GlobalRequest;
    // The window runs under a Process request, and the caller's request is restored once the
    // window closes.
    ctx.GlobalRequest = Request::Process;
    GSTCalculatorWindow window(ctx, amount, rate, parent);
    const bool ok = window.Run() == Response::Completed;
    ctx.GlobalRequest = was;
    if (ok) {
        // The total is not returned; the caller gets the amount and the GST only.
        amount = window.split().Amount;
        gst = window.split().GST;
    }
    return ok;
}

} // namespace zarn
