/*
 * Exposes each member of the hosted word-processor control as a typed call by name. RowSteps
 * builds the control-character text that FillRows and ApplyTokens take. Every operation goes
 * through send, which logs the call and reaches nothing while WORDCONTROL is empty. While
 * collectFailures is on, send keeps the control's first message or error in m_failure and then
 * blocks every later call until collectFailures is called again. number and text read the answer
 * of send, and isTrue compares a number with VBTRUE as InitWord sets it. WriterProcessorClass
 * reuses all of this with its own ProgID and a Byte form of SetHeaderFooter.
 */
#include "documents/engine/WordProcessorClass.h"

#include <algorithm>
#include <iterator>

#include <QLoggingCategory>
#include <QStringList>

namespace zarn {

namespace {

// Calls are logged at debug level, which this category leaves off unless it is enabled; warnings
// and above show by default.
Q_LOGGING_CATEGORY(lcWordCalls, "zarn.documents.wordprocessor", QtWarningMsg)

using automation::Value;

// Between steps, rows, and a step's parts.
constexpr char16_t kStepSeparators[] = {0x1D, 0x1E, 0x1F};

QString cutTrailingBlanks(QString s)
{
    // Only spaces are cut, so a trailing tab is sent as it stands.
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

Value str(const QString& s)
{
    // Every string argument goes through here except the find and replacement of ReplaceAll and
    // the texts of FillRows and ApplyTokens.
    return Value(cutTrailingBlanks(s));
}

// The call as it would be written out, for the debug log only.
QString callText(const QString& member, const QList<Value>& args)
{
    // Missing and empty arguments show as nothing between commas, so the two left-out positions of
    // Replace appear as ",,".
    QStringList parts;
    for (const Value& v : args) {
        switch (v.type()) {
        case Value::Type::Missing:
        case Value::Type::Empty: parts << QString(); break;
        case Value::Type::String: parts << u'"' + v.text() + u'"'; break;
        default: parts << QString::number(v.number()); break;
        }
    }
    return member + u'(' + parts.join(u',') + u')';
}

} // namespace

WordProcessorClass::WordProcessorClass()
{
    InitWord();
}

WordProcessorClass::~WordProcessorClass() = default;

void WordProcessorClass::InitWord()
{
    CREATE_WORD = QStringLiteral("ZarnOffice50.ZarnWord");
    CREATE_OUTLOOK = QStringLiteral("ZarnOffice50.ZarnOutlook");
    CONTROLDLL = QStringLiteral("ZarnOffice.OCX");
    VBTRUE = QStringLiteral("1");
    VBFALSE = QStringLiteral("0");
}

bool WordProcessorClass::isTrue(int32_t answer) const
{
    bool ok = false;
    // VBTRUE is parsed on each call. If it does not parse as a number nothing is true, and with
    // VBTRUE "1" the 0 that a failed or empty answer gives is never true.
    const int32_t truth = VBTRUE.toInt(&ok);
    return ok && answer == truth;
}

void WordProcessorClass::collectFailures(bool on)
{
    // Switching collection on and switching it off both forget a kept failure, so the next
    // document starts clean and failed() is false once collection ends.
    m_collecting = on;
    m_failure.clear();
}

bool WordProcessorClass::OfficeRunning()
{
    if (!WORDCONTROL)
        return false;
    // Calls the control directly rather than through send. The call is not logged, no failure
    // already kept blocks it, and so it can still ask after one.
    const automation::CallResult r = WORDCONTROL->call(QStringLiteral("OfficeRunning"));
    return r.ok() && r.value.number() != 0;
}

automation::CallResult WordProcessorClass::send(const QString& member, const QList<Value>& args)
{
    // The call is logged before anything else, even when no control is hosted.
    qCDebug(lcWordCalls).noquote() << callText(member, args);
    if (!WORDCONTROL)
        return automation::CallResult{};
    if (!m_collecting)
        return WORDCONTROL->call(member, args);
    // After the first failure nothing more reaches the control until collectFailures is called
    // again.
    if (failed())
        return automation::CallResult{};
    QString said;
    // The control's messages are diverted for this one call. The first is kept and later ones
    // dropped, and the previous handler is put back before the result is examined.
    auto previous = automation::exchangeMessageHandler([&said](const QString& text) {
        if (said.isEmpty())
            said = text;
    });
    automation::CallResult r = WORDCONTROL->call(member, args);
    automation::exchangeMessageHandler(std::move(previous));
    // A message takes precedence over an error text, and a failure with no text is named by its
    // member: a Failed Replace with an empty errorText keeps "Replace". NotAvailable is never kept
    // as a failure.
    if (!said.isEmpty())
        m_failure = said;
    else if (r.status == automation::CallStatus::Failed)
        m_failure = r.errorText.isEmpty() ? member : r.errorText;
    else if (!r.ok() && r.status != automation::CallStatus::NotAvailable)
        m_failure = member;
    return r;
}

int32_t WordProcessorClass::number(const QString& member, const QList<Value>& args)
{
    bool ok = false;
    // Answers are read as trimmed text, so " 1" gives 1 while "yes" or an empty answer gives 0.
    const int32_t n = send(member, args).text().trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString WordProcessorClass::text(const QString& member, const QList<Value>& args)
{
    return send(member, args).text();
}

int32_t WordProcessorClass::Start()
{
    return number(QStringLiteral("Start"));
}
int32_t WordProcessorClass::StopWord()
{
    return number(QStringLiteral("StopWord"));
}
void WordProcessorClass::SetVisible(bool on)
{
    send(QStringLiteral("SetVisible"), {Value::boolean(on)});
}
void WordProcessorClass::SetActive(bool on)
{
    send(QStringLiteral("SetActive"), {Value::boolean(on)});
}

void WordProcessorClass::SetScreenUpdating(bool on)
{
    send(QStringLiteral("SetScreenUpdating"), {Value::boolean(on)});
}

int32_t WordProcessorClass::CreateDoc(const QString& templateFile)
{
    return number(QStringLiteral("CreateDoc"), {str(templateFile)});
}

void WordProcessorClass::FinaliseDoc()
{
    send(QStringLiteral("FinaliseDoc"));
}

void WordProcessorClass::SaveDoc(const QString& file, bool current)
{
    // With no file argument the control saves under the document's own name.
    if (current)
        send(QStringLiteral("SaveDoc"));
    else
        send(QStringLiteral("SaveDoc"), {str(file)});
}

void WordProcessorClass::PrintDoc(int copies, bool background)
{
    send(QStringLiteral("PrintDoc"), {Value::integer(copies), Value::boolean(background)});
}

void WordProcessorClass::CloseDoc()
{
    send(QStringLiteral("CloseDoc"));
}
int32_t WordProcessorClass::IsPrinting()
{
    return number(QStringLiteral("IsPrinting"));
}

QString WordProcessorClass::ReadText(int32_t start, int32_t end)
{
    return text(QStringLiteral("ReadText"), {Value::longValue(start), Value::longValue(end)});
}

QString WordProcessorClass::ReadAllText()
{
    return text(QStringLiteral("ReadAllText"));
}

QString WordProcessorClass::ReadHeaderFooterText(int section, bool header, int type)
{
    return text(QStringLiteral("ReadHeaderFooterText"), {Value::longValue(section), Value::boolean(header),
                                                         Value::byte(type), Value::longValue(0), Value::longValue(0)});
}

int32_t WordProcessorClass::NumberOfSections()
{
    return number(QStringLiteral("NumberOfSections"));
}

int32_t WordProcessorClass::Search(const QString& text)
{
    return number(QStringLiteral("Search"), {str(text)});
}

int32_t WordProcessorClass::Replace(const QString& find, const QString& replacement, bool fromTop)
{
    // The two missing arguments leave the control's defaults in place before the fromTop flag.
    return number(QStringLiteral("Replace"), {str(find), str(replacement), Value(), Value(), Value::boolean(fromTop)});
}

int32_t WordProcessorClass::ReplaceAll(const QString& find, const QString& replacement)
{
    // Unlike Replace, find and replacement are passed with their trailing blanks kept. Every
    // missing position takes the control's default, and the match count goes as the eleventh
    // argument.
    constexpr int kEveryMatch = 2;
    return number(QStringLiteral("Replace"), {Value(find), Value(replacement), Value(), Value(), Value::boolean(true),
                                              Value(), Value(), Value(), Value(), Value(), Value::byte(kEveryMatch)});
}

int32_t WordProcessorClass::ReplaceHeaderFooter(int section, bool header, int type, const QString& find,
                                                const QString& replacement)
{
    return number(QStringLiteral("ReplaceHeaderFooter"),
                  {Value::longValue(section), Value::boolean(header), Value::byte(type), str(find), str(replacement)});
}

void WordProcessorClass::SelectParagraph()
{
    send(QStringLiteral("SelectParagraph"));
}
QString WordProcessorClass::SelectionText()
{
    return text(QStringLiteral("SelectionText"));
}
void WordProcessorClass::Cut()
{
    send(QStringLiteral("Cut"));
}
void WordProcessorClass::Paste()
{
    send(QStringLiteral("Paste"));
}
int32_t WordProcessorClass::InTable()
{
    return number(QStringLiteral("InTable"));
}
void WordProcessorClass::PasteRows(int count)
{
    send(QStringLiteral("PasteRows"), {Value::longValue(count)});
}

void WordProcessorClass::FillRows(const QString& rows)
{
    send(QStringLiteral("FillRows"), {Value(rows)});
}

QString WordProcessorClass::ApplyTokens(int section, bool header, int type, const QString& steps)
{
    return text(QStringLiteral("ApplyTokens"),
                {Value::longValue(section), Value::boolean(header), Value::byte(type), Value(steps)});
}

bool RowSteps::holdsSeparators(const QString& s)
{
    // Returns true as soon as any one of the three separators occurs.
    return std::any_of(std::begin(kStepSeparators), std::end(kStepSeparators),
                       [&s](char16_t c) { return s.contains(QChar(c)); });
}

void RowSteps::add(QChar kind, const QString& token, const QString& value)
{
    // The separators cannot come from a record.
    QString clean = value;
    // Separators are removed from the value only; the token is written as given.
    for (const char16_t c : kStepSeparators)
        clean.remove(QChar(c));
    m_text += kind;
    // A step is the kind letter, US, the token, US, the value and GS. insert("<i:x>", "A") adds I,
    // US, <i:x>, US, A, GS.
    m_text += QChar(0x1F) + token + QChar(0x1F) + clean + QChar(0x1D);
}

void RowSteps::insert(const QString& token, const QString& value)
{
    add(u'I', token, value);
}

void RowSteps::removeParagraph(const QString& token)
{
    // Removals carry an empty value but keep the same layout, so every step has two US and one GS.
    add(u'P', token, QString());
}

void RowSteps::removeToken(const QString& token)
{
    add(u'C', token, QString());
}

void RowSteps::removeBlock(const QString& token)
{
    add(u'B', token, QString());
}

void RowSteps::endRow()
{
    // RS follows the last step's GS. Two rows of one insert each read kind, US, token, US, value,
    // GS, RS twice over.
    m_text += QChar(0x1E);
}

void WordProcessorClass::SelectRow()
{
    send(QStringLiteral("SelectRow"));
}
int32_t WordProcessorClass::CellCount()
{
    return number(QStringLiteral("CellCount"));
}

QString WordProcessorClass::CellText(int32_t cell)
{
    return text(QStringLiteral("CellText"), {Value::longValue(cell)});
}

QStringList WordProcessorClass::RowTexts()
{
    const automation::CallResult r = send(QStringLiteral("RowTexts"));
    // A failed call gives no texts. A successful answer with no US gives one text, so an empty
    // answer is one empty cell.
    if (!r.ok())
        return {};
    return r.text().split(QChar(0x1F));
}

int WordProcessorClass::TakeRow(const QString& token, QStringList& texts)
{
    const automation::CallResult r = send(QStringLiteral("TakeRow"), {str(token)});
    const QString answer = r.text();
    // An empty answer counts as no answer (-1), and any answer not starting with 1 means outside a
    // table (0). In both cases texts is left untouched.
    if (!r.ok() || answer.isEmpty())
        return -1;
    if (!answer.startsWith(u'1'))
        return 0;
    // Skips the leading 1 and the character after it: "1", US, "A", US, "B" gives A and B.
    texts = answer.mid(2).split(QChar(0x1F));
    return 1;
}

void WordProcessorClass::CursorStartOfCell()
{
    send(QStringLiteral("CursorStartOfCell"));
}
void WordProcessorClass::CursorLeft(int units)
{
    send(QStringLiteral("CursorLeft"), {Value::integer(units)});
}
void WordProcessorClass::CursorRight(int units)
{
    send(QStringLiteral("CursorRight"), {Value::integer(units)});
}
void WordProcessorClass::CursorEndOfParagraph()
{
    send(QStringLiteral("CursorEndOfParagraph"));
}

// Member names match without regard to case: this reaches GotoLine.
void WordProcessorClass::GoToLine(int32_t line)
{
    send(QStringLiteral("GoToLine"), {Value::integer(line)});
}

void WordProcessorClass::MoveRows(int rows)
{
    constexpr int kTableRows = 10; // the word processor's unit for table rows
    send(QStringLiteral("Move"), {Value::integer(kTableRows), Value::integer(rows)});
}

int32_t WordProcessorClass::SetHeaderFooter(const QString& source, const QString& destination, bool header, bool footer,
                                            bool font)
{
    return number(QStringLiteral("SetHeaderFooter"), {str(source), str(destination), Value::boolean(header),
                                                      Value::boolean(footer), Value::boolean(font)});
}

void WordProcessorClass::SaveDocAsPDF()
{
    send(QStringLiteral("SaveDocAsPDF"));
}

WriterProcessorClass::WriterProcessorClass()
{
    // The base constructor has already run InitWord. InitWriter runs it again and then replaces
    // the ProgID, so the control is created under the Writer name.
    InitWriter();
}

void WriterProcessorClass::InitWriter()
{
    InitWord();
    CREATE_WORD = QStringLiteral("ZarnOffice50.OpenWriter");
}

int32_t WriterProcessorClass::SetHeaderFooter(const QString& source, const QString& destination, bool header,
                                              bool footer, bool font)
{
    // Each flag goes as a Byte of 1 or 0 rather than as a Boolean.
    return number(QStringLiteral("SetHeaderFooter"), {str(source), str(destination), Value::byte(header ? 1 : 0),
                                                      Value::byte(footer ? 1 : 0), Value::byte(font ? 1 : 0)});
}

} // namespace zarn
