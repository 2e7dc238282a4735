/*
 * Shows a dialog asking for one value through one of four inputs: a line edit, a number spin box,
 * an editable combo box or a multi-line text box, chosen by kind 1 to 4. The constructor builds
 * all four and shows only the chosen one. validateFields reads that input, checks it against the
 * picture and stores the result in m_value. enterValue runs the form in insert mode, restores the
 * thread context's global request and response afterwards, and returns the value or an empty
 * string if the form was not completed.
 */
#include "documents/data/EnterValue.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/windows/IconTable.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

// The description is cut to this many characters before it is shown.
constexpr int kDescriptionSize = 255;
// Two extra character widths are added when the input width is worked out.
constexpr int kInputWidth = 20; // characters

} // namespace

EnterValue::EnterValue(ThreadContext& ctx, int kind, const QString& picture, const QString& description,
                       QWidget* parent)
    : AppFormManager(QStringLiteral("PromptForEntry"), ctx, parent), m_kind(kind), m_picture(picture.trimmed())
{
    setWindowTitle(QStringLiteral("Enter value"));
    auto* layout = new QVBoxLayout(this);
    m_description = new QLabel(description.left(kDescriptionSize), this);
    m_description->setWordWrap(true);
    m_description->setMinimumWidth(fontMetrics().averageCharWidth() * 45);
    layout->addWidget(m_description);

    const Picture shown(m_picture);
    const int inputWidth = fontMetrics().averageCharWidth() * (kInputWidth + 2);
    // A string picture with a positive width limits typed length to the smaller of its width and
    // kValueSize; any other picture allows kValueSize.
    const int size =
        shown.kind() == Picture::Kind::String && shown.width() > 0 ? std::min(shown.width(), kValueSize) : kValueSize;
    m_entry = new QLineEdit(this);
    m_entry->setMaxLength(size);
    m_entry->setFixedWidth(inputWidth);
    m_spin = new QDoubleSpinBox(this);
    m_spin->setDecimals(shown.places());
    // As many whole digits as the picture leaves room for, within what the box holds.
    const int digits = shown.kind() == Picture::Kind::Number && shown.width() > 0
                           ? std::clamp(shown.width() - (shown.places() ? shown.places() + 1 : 0), 1, 12)
                           : 9;
    m_spin->setRange(0, std::pow(10.0, digits) - 1);
    m_spin->setFixedWidth(inputWidth);
    m_combo = new QComboBox(this);
    m_combo->setEditable(true);
    m_combo->lineEdit()->setMaxLength(size);
    m_combo->setFixedWidth(inputWidth);
    m_text = new QPlainTextEdit(this);
    m_text->setMinimumHeight(fontMetrics().lineSpacing() * 6);
    QWidget* input = nullptr;
    // All four inputs are added and then hidden. A kind outside 1 to 4 leaves none shown and sets
    // no focus proxy.
    for (QWidget* w : {static_cast<QWidget*>(m_entry), static_cast<QWidget*>(m_spin), static_cast<QWidget*>(m_combo),
                       static_cast<QWidget*>(m_text)}) {
        layout->addWidget(w);
        w->hide();
    }
    switch (m_kind) {
    case 1: input = m_entry; break;
    case 2: input = m_spin; break;
    case 3: input = m_combo; break;
    case 4: input = m_text; break;
    default: break;
    }
    if (input) {
        input->show();
        setFocusProxy(input);
    }
    layout->addStretch();
    m_save = addSaveCancelRow(layout, &m_cancel);
    m_save->setIcon(iconFor(QStringLiteral("~icon_save_d.ico")));
    m_cancel->setIcon(iconFor(QStringLiteral("~icon_cancel_d.ico")));
    connect(m_save, &QPushButton::clicked, this, [this] { TakeCompleted(); });
}

EnterValue::~EnterValue() = default;

// Number, date and time text is parsed by the picture and then reformatted and trimmed. Text that
// does not parse gives nullopt, string pictures go through readText, and plain and pattern
// pictures pass the text through unchanged.
std::optional<QString> EnterValue::pictured(const QString& typed) const
{
    const Picture p(m_picture);
    switch (p.kind()) {
    case Picture::Kind::Number:
        if (const auto n = p.readNumber(typed))
            return p.format(*n).trimmed();
        return std::nullopt;
    case Picture::Kind::Date:
        if (const auto d = p.readDate(typed))
            return p.format(int64_t(*d)).trimmed();
        return std::nullopt;
    case Picture::Kind::Time:
        if (const auto t = p.readTime(typed))
            return p.format(int64_t(*t)).trimmed();
        return std::nullopt;
    case Picture::Kind::String: return p.readText(typed);
    case Picture::Kind::Plain:
    case Picture::Kind::Pattern: break;
    }
    return typed;
}

Status EnterValue::validateFields()
{
    QString typed;
    switch (m_kind) {
    case 1: typed = m_entry->text(); break;
    case 2: typed = m_spin->cleanText(); break;
    case 3: typed = m_combo->currentText(); break;
    case 4: typed = m_text->toPlainText(); break;
    default: m_value.clear(); return Status::ok(); // nothing to enter: saved blank
    }
    // A text box takes any text; the others are read by their picture.
    const std::optional<QString> value = m_kind == 4 || typed.trimmed().isEmpty() ? typed : pictured(typed);
    if (!value)
        return Status::fail(Status::Code::Invalid, QStringLiteral("Enter value"),
                            QStringLiteral("\"%1\" does not fit the picture %2.").arg(typed.trimmed(), m_picture));
    // The cut to kValueSize happens after formatting, since reformatting can change the length.
    m_value = value->left(kValueSize);
    return Status::ok();
}

QString enterValue(ThreadContext& ctx, int kind, const QString& picture, const QString& description, QWidget* parent)
{
    // The form runs with an Insert request. The caller's request and response are put back
    // whatever the form returns.
    const Request before = ctx.GlobalRequest;
    const Response responded = ctx.GlobalResponse;
    ctx.GlobalRequest = Request::Insert;
    EnterValue form(ctx, kind, picture, description, parent);
    const bool saved = form.Run() == Response::Completed;
    ctx.GlobalRequest = before;
    ctx.GlobalResponse = responded;
    // A cancelled form gives the same empty string as a blank entry.
    return saved ? form.value() : QString();
}

} // namespace zarn
