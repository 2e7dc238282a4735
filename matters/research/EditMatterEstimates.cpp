/*
 * Edits the estimate items of one matter: a list filtered to the window's job code, an edit group
 * with a service text and a minimum and a maximum side, and the matter's minimum and maximum
 * totals above the list. Each side holds a quantity, a quantity type, a price and a price
 * including GST. Changing the quantity or type reprices that side from the matter's rates, and
 * typing either price derives the other. After every write, the List subclass recalculates the
 * matter's totals and reads the matter again to show them. Move Up and Move Down swap an item's
 * Order with its neighbour's in one transaction, and Manual Estimate turns the totals into typed
 * fields that are saved directly while the list is locked.
 */
#include "matters/research/EditMatterEstimates.h"

#include <limits>

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "framework/editor/LongTextEntry.h"
#include "framework/editor/UpdateAdditionalText.h"
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "costing/pricing/ConvertQuantity.h"
#include "costing/pricing/GetFormattedQuantity.h"
#include "datafile/PracticeSession.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/EstimateItem.h"
#include "dictionary/tables/System.h"
#include "framework/editor/ListWindowTools.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/utility/UtilityClass.h"
#include "matters/research/RecalcMatterEstimate.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// A private control bit of the "Estimates" area for the control that leads into "Letters".
constexpr int32_t kLettersBit = 1 << 12;

// The fields of one side of an item: 0 the minimum, 1 the maximum.
struct Side {
    // References into one item, so a Side is valid only while the EstimateItem it came from is.
    Decimal& quantity;
    QString& type;
    Decimal& price;
    Decimal& gst;
    Decimal& priceInc;
};

// Side 0 gives the From fields; any other value gives the To fields.
Side sideOf(EstimateItem& e, int side)
{
    if (side == 0)
        return {e.QUANTITYFROM, e.QuantityTypeFrom, e.PriceFrom, e.GSTFROM, e.PRICEINCGSTFROM};
    return {e.QUANTITYTO, e.QuantityTypeTo, e.PriceTo, e.GSTTO, e.PRICEINCGSTTO};
}

// One shared picture for prices and typed totals, so reading and showing them agree.
const Picture& moneyPicture()
{
    static const Picture p(u"@n-17.2");
    return p;
}

// Blank or unreadable text gives 0.00, and the result is always rounded to two places.
Decimal readMoney(const QLineEdit* e)
{
    return moneyPicture().readNumber(e->text()).value_or(Decimal{0, 2}).rounded(2);
}

// The first of `entries` whose text is not blank and cannot be read as an
// amount; it is said so rather than taken as 0.00.
QLineEdit* unreadableAmount(std::initializer_list<QLineEdit*> entries)
{
    for (QLineEdit* e : entries) {
        const QString t = e->text().trimmed();
        if (!t.isEmpty() && !moneyPicture().readNumber(t)) {
            showMessage(QStringLiteral("Estimate"),
                        QStringLiteral("The amount \"%1\" cannot be read as a number.").arg(t), Icon::Exclamation);
            e->setFocus();
            return e;
        }
    }
    return nullptr;
}

QString moneyText(const Decimal& d)
{
    return moneyPicture().format(d).trimmed();
}

// The picture of the type's quantity entry; a type with no entry falls back to "@n17.2".
QString quantityPicture(const QString& type)
{
    const std::optional<QuantityEntry> e = quantityEntryFor(type);
    return e ? e->picture : QStringLiteral("@n17.2");
}

} // namespace

// --- the list ------------------------------------------------------------------

Filter EditMatterEstimates::List::GetFilter()
{
    return Filter::eq(QStringLiteral("EstimateCode"), m_window.m_jobCode);
}

// A new item is cleared down to the code and order the base primed, so nothing carries over from
// the previous record; a duplicate keeps its fields. Either way the item is then tied to this
// matter and given the next order number under this matter's order key, so a duplicate goes to the
// end rather than sharing its source's place.
Level EditMatterEstimates::List::PrimeRecord(bool duplicate)
{
    if (EditListClass::PrimeRecord(duplicate) != Level::Done)
        return Level::Failed;
    EstimateItem& e = record<EstimateItem>();
    if (!duplicate) {
        const int32_t code = e.ESTIMATEITEMCODE;
        const int32_t order = e.Order;
        e = EstimateItem{};
        e.ESTIMATEITEMCODE = code;
        e.Order = order;
    }
    e.EstimateCode = m_window.m_jobCode;
    // The next order among this matter's items.
    e.Order = int32_t(context().file<EstimateItem>().nextNumber(EstimateItem::EstimateOrderKey, {m_window.m_jobCode}));
    // Both quantities restart at 0.00 of type "X", even on a duplicate. They then pass through
    // ConvertQuantity with the default type from the Defaults setting, which is "X" when unset.
    const QString type =
        m_window.utility().GetSetting(QStringLiteral("Defaults"), QStringLiteral("QuantityType"), QStringLiteral("X"));
    e.QUANTITYFROM = Decimal{0, 2};
    e.QUANTITYTO = Decimal{0, 2};
    e.QuantityTypeFrom = QStringLiteral("X");
    e.QuantityTypeTo = QStringLiteral("X");
    ConvertQuantity(type, e.QUANTITYFROM, e.QuantityTypeFrom);
    ConvertQuantity(type, e.QUANTITYTO, e.QuantityTypeTo);
    m_window.showRecord();
    return Level::Done;
}

// The edit group is refreshed only outside editing, so a change of selection cannot overwrite
// typed values.
Level EditMatterEstimates::List::FetchRecord(int32_t recordId, int32_t subId)
{
    const Level l = EditListClass::FetchRecord(recordId, subId);
    if (l == Level::Done && !isEditing())
        m_window.showRecord();
    return l;
}

void EditMatterEstimates::List::takeEditFields()
{
    EditMatterEstimates& w = m_window;
    EstimateItem& e = record<EstimateItem>();
    e.Service = w.m_service->toPlainText();
    for (int side = 0; side < 2; ++side) {
        Side s = sideOf(e, side);
        s.type = w.m_type[side]->currentData().toString();
        s.quantity = w.quantityOf(side);
        s.price = readMoney(w.m_price[side]);
        s.priceInc = readMoney(w.m_priceInc[side]);
        s.gst = s.priceInc - s.price;
    }
}

// The text check comes first because readMoney turns unreadable amounts into 0.00, which the later
// checks would otherwise judge. A zero minimum passes only after a Yes, with No as the default. A
// zero maximum skips the comparison; otherwise a maximum of 150.00 against a minimum of 200.00 is
// refused. Price errors put the focus on that side's quantity field.
Level EditMatterEstimates::List::ValidateEdit()
{
    EditMatterEstimates& w = m_window;
    const EstimateItem& e = record<EstimateItem>();
    const QString caption = QStringLiteral("Estimate");
    const Decimal zero{0, 2};
    if (unreadableAmount({w.m_price[0], w.m_priceInc[0], w.m_price[1], w.m_priceInc[1]}))
        return Level::Failed;
    if (e.PriceFrom < zero) {
        showMessage(caption, QStringLiteral("The minimum amount cannot be less than zero."), Icon::Exclamation);
        w.m_quantity[0]->setFocus();
        return Level::Failed;
    }
    if (e.PriceFrom == zero
        && ask(caption, QStringLiteral("The minimum amount is zero. Is this correct"), Icon::Question,
               Button::Yes | Button::No, Button::No)
               != Button::Yes) {
        w.m_quantity[0]->setFocus();
        return Level::Failed;
    }
    if (e.PriceTo != zero && e.PriceTo < e.PriceFrom) {
        showMessage(caption, QStringLiteral("The maximum amount must be larger than or equal to the minimum amount"),
                    Icon::Exclamation);
        w.m_quantity[1]->setFocus();
        return Level::Failed;
    }
    if (e.Service.trimmed().isEmpty()) {
        showMessage(caption, QStringLiteral("You must enter a service description."), Icon::Exclamation);
        w.m_service->setFocus();
        return Level::Failed;
    }
    return Level::Done;
}

// While editing, the buttons that act on saved items or on the totals are off and the focus starts
// at Service. When editing ends, setButtons decides them again from the selection and the rights.
Level EditMatterEstimates::List::ModeChanged(Mode mode)
{
    EditMatterEstimates& w = m_window;
    const bool editing = mode == Mode::Insert || mode == Mode::Change;
    w.m_manual->setEnabled(!editing);
    w.m_up->setEnabled(!editing);
    w.m_down->setEnabled(!editing);
    w.m_documents->setEnabled(!editing);
    if (editing)
        w.m_service->setFocus();
    else
        w.setButtons();
    return Level::Done;
}

// Inside the list's write transaction: the items and the totals they give
// are written together or not at all.
Level EditMatterEstimates::List::AfterWrite(WriteCode)
{
    // A failed recalculation returns Failed, with its own title or "Estimate" when it has none.
    if (const Status s = RecalcMatterEstimate(context(), m_window.m_jobCode); !s) {
        showMessage(s.title.isEmpty() ? QStringLiteral("Estimate") : s.title, s.message, Icon::Exclamation);
        return Level::Failed;
    }
    std::optional<Matter> fresh;
    // The matter is read again so the totals shown are the ones just stored. m_matter is replaced
    // only on a successful read, and a matter not found then shows blank totals.
    if (Status s = context().file<Matter>().fetch(fresh, Matter::CodeKey, {m_window.m_jobCode}); !s) {
        showFileError(s);
        return Level::Failed;
    }
    m_window.m_matter = std::move(fresh);
    m_window.showTotals();
    return Level::Done;
}

QString EditMatterEstimates::List::GetTitle()
{
    return QStringLiteral("Estimate for ") + (m_window.m_matter ? m_window.m_matter->Matter.trimmed() : QString());
}

// At most the first 100 characters of the service.
QString EditMatterEstimates::List::GetRowText()
{
    return record<EstimateItem>().Service.left(100);
}

// --- the window ------------------------------------------------------------------

EditMatterEstimates::EditMatterEstimates(int32_t jobCode)
    : AppWindowManager(QStringLiteral("EditMatterEstimates")), m_jobCode(jobCode)
{
    // A failed read is kept in m_matterRead, and a missing matter leaves m_matter empty; Init
    // reports both.
    m_matterRead = context().file<Matter>().fetch(m_matter, Matter::CodeKey, {jobCode});
    setThreadId(QStringLiteral("Estimate"), m_matter ? m_matter->ShortName : QString::number(jobCode));
    setSecurityArea(Area::Estimates);
    setHelpTopic(QStringLiteral("estimatesandfeeagreements"));
    setWindowTitle(QStringLiteral("Estimate"));
    setMinimumSize(400, 200);

    m_matterName = new QLabel(m_matter ? m_matter->ShortName : QString(), this);
    auto* matterLabel = new QLabel(QStringLiteral("Matter"), this);
    matterLabel->setBuddy(m_matterName);
    m_minTotal = new QLineEdit(this);
    m_maxTotal = new QLineEdit(this);
    auto* minLabel = new QLabel(QStringLiteral("Min Total"), this);
    minLabel->setBuddy(m_minTotal);
    auto* maxLabel = new QLabel(QStringLiteral("Max Total"), this);
    maxLabel->setBuddy(m_maxTotal);
    m_manual = new QPushButton(QStringLiteral("Manual Estimate"), this);
    m_view = new QTableView(this);
    m_view->setAccessibleName(QStringLiteral("Estimate"));
    m_insert = new QPushButton(QStringLiteral("New Est. Item"), this);
    m_change = new QPushButton(QStringLiteral("Edit Est. Item"), this);
    m_delete = new QPushButton(QStringLiteral("Delete Est. Item"), this);
    m_up = new QPushButton(QStringLiteral("Move Up"), this);
    m_down = new QPushButton(QStringLiteral("Move Down"), this);
    m_documents = new QPushButton(QStringLiteral("Documents"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);

    m_group = new QWidget(this);
    m_service = new QPlainTextEdit(m_group);
    m_service->setTabChangesFocus(true);
    m_service->setFixedHeight(4 * m_service->fontMetrics().lineSpacing() + 2 * m_service->frameWidth() + 8);
    // Entering the service opens the long-text editor with the matter's macros.
    LongTextEntry::attach(m_service, [this](QWidget* from) {
        m_service->setPlainText(UpdateAdditionalText(context(), m_jobCode, QStringLiteral("Estimate Description"),
                                                     m_service->toPlainText(), 10000, this));
        if (from == m_quantity[0])
            m_cancel->setFocus();
        else
            m_quantity[0]->setFocus();
    });
    // Row 0 holds the service across seven columns. Rows 1 and 2 hold the minimum and maximum
    // sides, each as four label and field pairs in columns 0 to 7.
    auto* grid = new QGridLayout(m_group);
    auto* serviceLabel = new QLabel(QStringLiteral("Service"), m_group);
    serviceLabel->setBuddy(m_service);
    grid->addWidget(serviceLabel, 0, 0);
    grid->addWidget(m_service, 0, 1, 1, 7);
    const char* quantityLabels[2] = {"Min. Quantity", "Max. Quantity"};
    const char* typeLabels[2] = {"Min. Type:", "Max. Type:"};
    const char* priceLabels[2] = {"Min. Price", "Max. Price"};
    const char* incLabels[2] = {"Min. Inc GST", "Max. Inc GST"};
    for (int side = 0; side < 2; ++side) {
        m_quantity[side] = new QLineEdit(m_group);
        m_type[side] = new QComboBox(m_group);
        // Choices alternate label and data parts, and each data part drops its first character; an
        // unpaired last part is skipped.
        const QStringList parts = QuantityType::Choices.toString().split(QLatin1Char('|'));
        for (int i = 0; i + 1 < parts.size(); i += 2)
            m_type[side]->addItem(parts[i], parts[i + 1].mid(1));
        m_price[side] = new QLineEdit(m_group);
        m_priceInc[side] = new QLineEdit(m_group);
        const std::pair<const char*, QWidget*> cells[] = {{quantityLabels[side], m_quantity[side]},
                                                          {typeLabels[side], m_type[side]},
                                                          {priceLabels[side], m_price[side]},
                                                          {incLabels[side], m_priceInc[side]}};
        int column = 0;
        for (const auto& [text, widget] : cells) {
            auto* label = new QLabel(QString::fromLatin1(text), m_group);
            label->setBuddy(widget);
            grid->addWidget(label, side + 1, column++);
            grid->addWidget(widget, side + 1, column++);
        }
        // Quantity and price react on editingFinished, and the type reacts on activated, which Qt
        // emits only for the user's choice. So showRecord setting the index reprices nothing.
        connect(m_quantity[side], &QLineEdit::editingFinished, this, [this, side] { quantityChanged(side); });
        connect(m_type[side], &QComboBox::activated, this, [this, side] { typeChanged(side); });
        connect(m_price[side], &QLineEdit::editingFinished, this, [this, side] { priceChanged(side, false); });
        connect(m_priceInc[side], &QLineEdit::editingFinished, this, [this, side] { priceChanged(side, true); });
    }

    auto* top = new QHBoxLayout;
    top->addWidget(matterLabel);
    top->addWidget(m_matterName, 1);
    top->addWidget(minLabel);
    top->addWidget(m_minTotal);
    top->addWidget(maxLabel);
    top->addWidget(m_maxTotal);
    top->addWidget(m_manual);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_insert, m_change, m_delete, m_up, m_down, m_documents, m_save, m_cancel})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    QAction* spellCheck = addSpellCheckMenu(this, layout);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_group);

    connect(m_manual, &QPushButton::clicked, this, [this] { toggleManualEstimate(); });
    connect(m_up, &QPushButton::clicked, this, [this] { MoveItem(true); });
    connect(m_down, &QPushButton::clicked, this, [this] { MoveItem(false); });
    connect(m_documents, &QPushButton::clicked, this, [this] {
        startLetterGenerator(QStringLiteral("Matter"), m_jobCode, {}, 0);
        m_list.Reset(false);
    });
    connect(spellCheck, &QAction::triggered, this, [this] { SpellCheckAll(); });
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    resize(820, 560);
    showListRows(this, m_view, 10);
    m_speller.Init(this, nullptr, true);
}

EditMatterEstimates::~EditMatterEstimates() = default;

// After the base Init, a failed matter read or a missing matter stops the window before any list
// setup.
Level EditMatterEstimates::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    if (!m_matterRead) {
        showFileError(m_matterRead);
        return Level::Failed;
    }
    if (!m_matter) {
        showMessage(QString(), QStringLiteral("Couldn't locate matter"));
        return Level::Failed;
    }
    m_list.InitFile<EstimateItem>(*this, EstimateItem::EstimateItemKey, QStringLiteral("ESTIMATEITEMCODE"), false,
                                  QStringLiteral("Service"));
    m_list.InitView();
    m_list.SetQueueFields();
    m_list.SetControls({.insert = m_insert,
                        .change = m_change,
                        .remove = m_delete,
                        .editGroup = m_group,
                        .list = m_view,
                        .cancel = m_cancel,
                        .save = m_save});
    m_list.AddColumn(
        1, {.FIELDNAME = "ESI:Order", .FIELDDESC = "Order", .PICTURESTR = "@n5b", .field = "Order", .width = 8});
    m_list.AddColumn(2, {.FIELDNAME = "ESI:Service", .FIELDDESC = "Service", .text = true, .width = 40});
    m_list.AddColumn(3,
                     {.FIELDNAME = "LOC:QuantityTypeFrom",
                      .FIELDDESC = "Quant. Min.",
                      .PICTURESTR = "@s20",
                      .value =
                          [this] {
                              const EstimateItem& e = m_list.record<EstimateItem>();
                              return FieldValue(GetFormattedQuantity(quantityText(e.QUANTITYFROM), e.QuantityTypeFrom));
                          },
                      .width = 12});
    m_list.AddColumn(4, {.FIELDNAME = "ESI:PriceFrom",
                         .FIELDDESC = "Price Min.",
                         .PICTURESTR = "@n$-17.2b",
                         .field = "PriceFrom",
                         .width = 12});
    m_list.AddColumn(5, {.FIELDNAME = "LOC:QuantityTypeTo",
                         .FIELDDESC = "Quant. Max",
                         .PICTURESTR = "@s20",
                         .value =
                             [this] {
                                 const EstimateItem& e = m_list.record<EstimateItem>();
                                 // The maximum quantity is shown only when the maximum price is
                                 // above 0.00.
                                 if (!(e.PriceTo > Decimal{0, 2}))
                                     return FieldValue(QString());
                                 return FieldValue(GetFormattedQuantity(quantityText(e.QUANTITYTO), e.QuantityTypeTo));
                             },
                         .width = 12});
    m_list.AddColumn(6, {.FIELDNAME = "ESI:PriceTo",
                         .FIELDDESC = "Price Max",
                         .PICTURESTR = "@n$-17.2b",
                         .field = "PriceTo",
                         .width = 12});
    m_list.AddField({.FIELDNAME = "ESI:EstimateItemCode", .FIELDDESC = "Item", .field = "ESTIMATEITEMCODE"});
    m_list.AddLogoutFile(&EstimateItem::table());
    m_list.AddLogoutFile(&Matter::table());
    m_list.SetHotKeys();
    // Up, Down and Delete need the Edit right, and Documents needs the Letters area's access
    // right.
    security().AddControl(m_up, Right::Edit);
    security().AddControl(m_down, Right::Edit);
    security().AddControl(m_delete, Right::Edit);
    security().AddControl(m_documents, kLettersBit, Area::Letters, Right::Access);
    m_documents->setEnabled(false);
    // The totals show the matter's stored values and stay read-only and disabled until Manual
    // Estimate is pressed.
    showTotals();
    for (QLineEdit* e : {m_minTotal, m_maxTotal}) {
        e->setReadOnly(true);
        e->setEnabled(false);
    }
    return Level::Done;
}

// Reads every System record and uses the first; a read error is shown but does not stop the
// pricing. With no System record, only the tax rate is set, from the practice session's GST rate.
// The records are read on each call, so every repricing uses the current settings.
PricingSettings EditMatterEstimates::pricing()
{
    std::vector<System> sys;
    if (Status s = context().file<System>().readAll(sys); !s)
        showFileError(s);
    if (!sys.empty())
        return PricingSettings::of(sys.front());
    return {.taxRate = practiceSession().GSTRate};
}

// Blank when no matter is held, as after a successful read that found nothing.
void EditMatterEstimates::showTotals()
{
    const Picture p(u"@n-17.2");
    m_minTotal->setText(m_matter ? p.format(m_matter->EstimateFromTotal).trimmed() : QString());
    m_maxTotal->setText(m_matter ? p.format(m_matter->EstimateToTotal).trimmed() : QString());
}

Level EditMatterEstimates::SpellCheckAll()
{
    return spellCheckAll(m_list, m_speller, EstimateItem::EstimateItemKey, &EstimateItem::Service);
}

// Up and Down need a selected row, no manual mode and the Edit right. Documents needs a selected
// row, no manual mode and no edit in progress, and then gets the security state. Manual Estimate
// is always re-enabled here.
void EditMatterEstimates::setButtons()
{
    const bool selected = m_list.selectedRow() > 0 && !m_manualMode;
    const bool edit = security().CheckAccess(Right::Edit) == Level::Done;
    m_up->setEnabled(selected && edit);
    m_down->setEnabled(selected && edit);
    m_documents->setEnabled(selected && !m_list.isEditing());
    if (m_documents->isEnabled())
        security().SetControlState(m_documents);
    m_manual->setEnabled(true);
}

// m_heldType records each side's stored type so typeChanged can read the shown quantity in its old
// form. The type combo is set before showQuantity because the quantity is formatted with the
// combo's current type; an unknown type falls back to the first choice.
void EditMatterEstimates::showRecord()
{
    EstimateItem& e = m_list.record<EstimateItem>();
    m_service->setPlainText(e.Service);
    for (int side = 0; side < 2; ++side) {
        const Side s = sideOf(e, side);
        m_heldType[side] = s.type;
        const int i = m_type[side]->findData(s.type.trimmed());
        m_type[side]->setCurrentIndex(i >= 0 ? i : 0);
        showQuantity(side, s.quantity);
        showPrice(side, {s.price, s.gst, s.priceInc});
    }
    setButtons();
}

// A time-kind picture reads a whole number into a Decimal with no places, then rounds it to two;
// other pictures read a number. Blank or unreadable text gives 0.00.
Decimal EditMatterEstimates::quantityOf(int side) const
{
    const Picture p(quantityPicture(m_type[side]->currentData().toString()));
    if (p.kind() == Picture::Kind::Time)
        return Decimal{p.readTime(m_quantity[side]->text()).value_or(0), 0}.rounded(2);
    return p.readNumber(m_quantity[side]->text()).value_or(Decimal{0, 2}).rounded(2);
}

void EditMatterEstimates::showQuantity(int side, const Decimal& quantity)
{
    const Picture p(quantityPicture(m_type[side]->currentData().toString()));
    m_quantity[side]->setText(p.format(quantity).trimmed());
}

void EditMatterEstimates::showPrice(int side, const TimeEntryPrice& p)
{
    m_price[side]->setText(moneyText(p.price));
    m_priceInc[side]->setText(moneyText(p.priceIncGST));
}

void EditMatterEstimates::quantityChanged(int side)
{
    // Leaving the field untouched keeps prices typed meanwhile.
    if (!m_quantity[side]->isModified())
        return;
    // editingFinished also fires on a plain focus loss. The flag is cleared so the next finish
    // without typing does not reprice again.
    m_quantity[side]->setModified(false);
    repriceQuantity(side);
}

void EditMatterEstimates::repriceQuantity(int side)
{
    // No fee type or fee earner: the matter's own rates price an estimate.
    const TimeEntryInput in{.matterCode = m_jobCode,
                            .quantity = quantityOf(side),
                            .feeEarner = {},
                            .feeType = {},
                            .quantityType = m_type[side]->currentData().toString()};
    // Both price fields are overwritten with the calculated prices.
    showPrice(side, CalculateTimeEntry(context(), pricing(), in));
}

// The text still shows the quantity in the held type's form, so it is read with that type's
// picture. ConvertQuantity is then given the newly chosen type, the quantity and the held type.
// The result is shown in the new type's picture and the side is repriced.
void EditMatterEstimates::typeChanged(int side)
{
    const Picture before(quantityPicture(m_heldType[side]));
    Decimal quantity = before.kind() == Picture::Kind::Time
                           ? Decimal{before.readTime(m_quantity[side]->text()).value_or(0), 0}.rounded(2)
                           : before.readNumber(m_quantity[side]->text()).value_or(Decimal{0, 2}).rounded(2);
    ConvertQuantity(m_type[side]->currentData().toString(), quantity, m_heldType[side]);
    showQuantity(side, quantity);
    repriceQuantity(side);
}

// A typed amount gets its GST on the matter's GST basis, as a priced quantity does.
void EditMatterEstimates::priceChanged(int side, bool incGST)
{
    QLineEdit* entry = incGST ? m_priceInc[side] : m_price[side];
    // Text that is no amount stays as typed, for the save to point out.
    if (!moneyPicture().readNumber(entry->text().trimmed()))
        return;
    // priceEstimateSide gets the typed amount, which side of GST it is on, the matter's GST type
    // (exclusive when no matter is held) and the tax rate; both price fields show its result.
    const Decimal typed = readMoney(entry);
    showPrice(side, priceEstimateSide(typed, incGST, m_matter ? m_matter->GSTType : GST::Exclusive, pricing().taxRate));
}

// Swaps the selected item's Order with its neighbour's, so the list must be sorted by column 1,
// the Order column set in Init. With no selected record, it fails without a message.
Level EditMatterEstimates::MoveItem(bool up)
{
    const QString caption = up ? QStringLiteral("Move Up") : QStringLiteral("Move Down");
    if (m_list.sortOrder() != 1) {
        showMessage(caption,
                    up ? QStringLiteral("The list must be sorted by the order column to move an item up")
                       : QStringLiteral("The list must be sorted by the order column to move an item down"),
                    Icon::Exclamation);
        return Level::Failed;
    }
    if (m_list.selectedRecord() == 0)
        return Level::Failed;
    ThreadContext& ctx = context();
    auto& items = ctx.file<EstimateItem>();
    std::optional<EstimateItem> moved;
    if (Status s = items.fetch(moved, EstimateItem::EstimateItemKey, {m_list.selectedRecord()}); !s) {
        showFileError(s);
        return Level::Failed;
    }
    if (!moved)
        return Level::Failed;
    // The neighbour in order within this matter.
    std::optional<EstimateItem> neighbour;
    std::vector<EstimateItem> all;
    if (Status s = items.read(all, EstimateItem::EstimateOrderKey, {m_jobCode}); !s) {
        showFileError(s);
        return Level::Failed;
    }
    // The loop relies on the rows arriving in ascending Order: up keeps the last smaller order,
    // and down stops at the first larger one. With orders 1, 2 and 5, moving 5 up picks 2, and
    // moving 1 down picks 2.
    for (const EstimateItem& e : all) {
        if (up && e.Order < moved->Order)
            neighbour = e;
        if (!up && e.Order > moved->Order) {
            neighbour = e;
            break;
        }
    }
    if (!neighbour) {
        showMessage(caption,
                    up ? QStringLiteral("This is the first item so it cannot be moved up.")
                       : QStringLiteral("This is the last item so it cannot be moved down."),
                    Icon::Exclamation);
        return Level::Failed;
    }
    WriteTransaction tx(ctx);
    if (!tx) {
        showMessage(QString(), tx.status().message);
        return Level::Failed;
    }
    // Moving 5 up past 2: 5 is parked at the largest int32, 2 becomes 5, then the parked item
    // becomes 2. A failed update returns before the commit.
    const int32_t order = moved->Order;
    const int32_t otherOrder = neighbour->Order;
    // Parked out of the way first, so the two orders never meet.
    moved->Order = up ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    if (!items.update(*moved)) {
        showMessage(QString(), QStringLiteral("Couldn't update Estimate Item. Aborted"));
        return Level::Failed;
    }
    neighbour->Order = order;
    if (!items.update(*neighbour)) {
        showMessage(QString(), QStringLiteral("Couldn't update Other Estimate Item. Aborted"));
        return Level::Failed;
    }
    moved->Order = otherOrder;
    if (!items.update(*moved)) {
        showMessage(QString(), QStringLiteral("Couldn't update Last item. Aborted"));
        return Level::Failed;
    }
    if (const Status s = tx.commit(); !s) {
        showMessage(QString(), s.message);
        return Level::Failed;
    }
    // The list is reloaded in full and the moved item is selected again by its code.
    const int32_t code = moved->ESTIMATEITEMCODE;
    m_list.Reset(true);
    m_list.finishLoading();
    m_list.LocateRow(code, 0);
    return Level::Done;
}

// The first press is ignored while an item is being edited. Otherwise it opens the totals for
// typing, disables the list and every item button, and relabels the button Save Estimate.
void EditMatterEstimates::toggleManualEstimate()
{
    if (!m_manualMode) {
        if (m_list.isEditing())
            return;
        m_manualMode = true;
        for (QLineEdit* e : {m_minTotal, m_maxTotal}) {
            e->setReadOnly(false);
            e->setEnabled(true);
        }
        m_manual->setText(QStringLiteral("Save Estimate"));
        for (QWidget* w :
             {static_cast<QWidget*>(m_view), static_cast<QWidget*>(m_insert), static_cast<QWidget*>(m_change),
              static_cast<QWidget*>(m_delete), static_cast<QWidget*>(m_up), static_cast<QWidget*>(m_down),
              static_cast<QWidget*>(m_documents)})
            w->setEnabled(false);
        m_minTotal->setFocus();
        return;
    }
    // An unreadable total keeps manual mode on, with the focus on that total, so it can be
    // corrected.
    if (unreadableAmount({m_minTotal, m_maxTotal}))
        return;
    const EstimateTotals typed{readMoney(m_minTotal), readMoney(m_maxTotal)};
    // A failed save is shown, but the window still leaves manual mode and shows the matter as read
    // again.
    if (const Status s = saveManualEstimate(context(), m_jobCode, typed); !s)
        showMessage(s.title.isEmpty() ? QStringLiteral("Estimate") : s.title, s.message, Icon::Exclamation);
    // The matter as last read stays when it cannot be read again.
    std::optional<Matter> fresh;
    if (Status s = context().file<Matter>().fetch(fresh, Matter::CodeKey, {m_jobCode}); !s)
        showFileError(s);
    else
        m_matter = std::move(fresh);
    m_manualMode = false;
    for (QLineEdit* e : {m_minTotal, m_maxTotal}) {
        e->setReadOnly(true);
        e->setEnabled(false);
    }
    showTotals();
    m_manual->setText(QStringLiteral("Manual Estimate"));
    m_view->setEnabled(true);
    // The base button states come first, then setButtons applies this window's own rules on top.
    m_list.SetButtonStates();
    setButtons();
    m_minTotal->setFocus();
}

} // namespace zarn
