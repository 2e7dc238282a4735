#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "documents/engine/TemplateLanguage.h"
#include "documents/engine/WordProcessorClass.h"
#include "platform/ExpressionEvaluator.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// The records of a repeated row (a multi): opened with the multi's filter and
// order for one expansion, then read one record at a time into the buffers
// the formulas read.
class MultiView {
public:
    virtual ~MultiView() = default;
    // False when the records cannot be read.
    virtual bool open(const QString& filter, const QString& order) = 0;
    // Loads the next record; false at the end.
    virtual bool next() = 0;
    virtual void close() {}
};

// A multi as declared: its records, the filter ("ContextValue" stands for
// the id of the context in force), the default order and the count it keeps.
struct MultiDecl {
    QString name;
    QString description;
    std::shared_ptr<MultiView> view;
    QString filter;
    QString order;
    int32_t* count = nullptr;
    bool deprecated = false;
};

struct MultiOrderDecl {
    QString multi;
    QString description;
    QString orderName;
    QString order;
    bool deprecated = false;
};

// What the generator does with a multi record just read.
enum class MultiTake { Take, Stop, Skip };

// The merge engine behind every generated letter, e-mail, label and form: it
// finds the tokens of a template text, evaluates each against the field
// catalogue (the Fields table) with the formula evaluator over the names bound
// for the generation, formats the values and applies them.
//
// A text (an e-mail's addresses, subject and body, a label, form data) is
// merged in one call:
//
//   LetterGeneratorClass gen;
//   gen.Init(false, ctx, templatesFolder, 1);          // ctx reaches Fields.dat
//   gen.names().bind("MAT:ShortName", &matter.ShortName);
//   QString body = emailTemplate.HtmlBody;
//   if (gen.mergeText(body, LetterGeneratorClass::Destination::Html) != Level::Done)
//       return;                                           // the user has been told
//
// Applying a token is split in two: tokenEffect() decides what the token does
// with its value (insert, remove the token, its paragraph or row, repeat,
// keep); ApplyTextVariable carries that out on a text, ApplyVariable on the
// document open in the word-processor control (find, select the paragraph or
// row, cut, replace from the top), with the values that EvaluateVariables
// prepared for Destination::Document.
//
// A document is merged through the control its driver hosts in WPHANDLER:
//
//   gen.WPHANDLER->WORDCONTROL = automation::Object::create(gen.WPHANDLER->CREATE_WORD, &why);
//   if (gen.StartWordProcessor() != Level::Done || !gen.WPHANDLER->isTrue(gen.WPHANDLER->CreateDoc(file)))
//       ...;
//   Level result = gen.ProcessDocumentBody();
//   if (result == Level::Done)
//       result = gen.ProcessHeadersAndFooters();
//   ...                                                    // save, print, close
//   gen.StopWordProcessor();
//
// Operations answer Level::Done or Level::Failed; whatever failed has been
// reported to the user through Prompt.
class LetterGeneratorClass {
public:
    // Where evaluated values go; each gets its own escaping, applied once.
    enum class Destination {
        Document = 1, // a word-processor document: "^" doubled, line breaks as "^l"
        Text = 2,     // plain text: the value as it is
        Html = 3,     // an HTML body: HTML-escaped (and scanned in HTML mode)
        Xml = 4,      // PDF form data: XML-escaped
    };

    LetterGeneratorClass();
    virtual ~LetterGeneratorClass();
    LetterGeneratorClass(const LetterGeneratorClass&) = delete;
    LetterGeneratorClass& operator=(const LetterGeneratorClass&) = delete;

    // catalogue: the context through which the Fields table is read; it must
    // outlive the generator. wordProcessorType: 2 the Writer variant of the
    // word-processor control, any other value the Word variant.
    Level Init(bool templateMode, ThreadContext& catalogue, const QString& templatesFolder, int wordProcessorType);

    // The names formulas may use; the practice-data generator binds them.
    ExpressionEvaluator& names() { return m_names; }
    // Where progress descriptions go ("Scanning for Variables", "Setting Values").
    void setDescriptionSink(std::function<void(const QString&)> sink) { m_describe = std::move(sink); }

    virtual Level ScanVariables(const QString& text, VarQ& queue, bool html);
    // Evaluates every entry in order and stops at the first that fails (the
    // entries after it stay unevaluated).
    virtual Level EvaluateVariables(VarQ& queue, Destination destination);
    virtual Level EvaluateFormula(const QString& formula, QString& value);
    // True when the generator supplies a value for a name the catalogue lacks.
    virtual bool EvaluateSpecialField(const QString& name, QString& value);
    virtual QString FormatValue(const QString& value, const QString& p3, const QString& p4,
                                const QString& defaultFormat);
    // Loads the records of the current context before the values are evaluated.
    virtual Level LocateContext();

    // Merges the scanned queue into a text buffer: locates the context,
    // evaluates for the destination and puts each entry's value where its
    // token stands, in one pass, so values are never read as tokens. An entry
    // that cannot be applied makes the result Failed and its token stays; the
    // others are still applied.
    virtual Level ProcessText(QString& buffer, VarQ& queue, Destination destination = Destination::Text);
    // What an entry's token becomes in a text.
    virtual Level ApplyTextVariable(VarQItem& entry, QString& replacement);

    // Sends Start to the hosted control; Done when it answers true.
    virtual Level StartWordProcessor();
    // Sends StopWord and releases the hosted control.
    virtual void StopWordProcessor();

    // Gives templateFile the headers, footers and default paragraph font of
    // the example document (each as asked) through the word-processor control,
    // hosted for the call when none is. Failed, after telling the user, when
    // the control cannot be made or started or the change fails; the template
    // is then as it was.
    Level ApplyLetterhead(const QString& templateFile, const QString& example, bool headers, bool footers, bool font);

    // Reads the whole body, checks that its tokens name fields, and only then
    // merges it; an unknown name leaves the document unchanged.
    Level ProcessDocumentBody();
    // The same for every header and footer of every section: footer, then
    // header, types 1 to 3. A part that fails does not stop the others.
    Level ProcessHeadersAndFooters();
    // Expands the multis of the queue, locates the context, evaluates once and
    // applies every entry. headerOrFooter with header, section and type names
    // the header or footer being merged; otherwise it is the body.
    virtual Level ProcessDocument(bool headerOrFooter, bool header, int section, VarQ& queue, int type);
    // Applies one evaluated entry to the document. In a header or footer only
    // an insert is applied; the other types are reported and stay.
    virtual Level ApplyVariable(bool headerOrFooter, bool header, int section, VarQItem& entry, int type);

    // The plain text of an HTML body (mode 1, the only mode): text runs and
    // line breaks, paragraph and line-break tags as line ends.
    static QString SimplifyHtml(const QString& text, int mode);

    // Before anything is evaluated, checks that every token names a catalogue
    // field or a special field, so an unknown name stops a merge before any
    // formula runs (and before any formula asks the user anything).
    Level checkVariables(const VarQ& queue);
    // Scans (in HTML mode for Destination::Html), checks and merges a text.
    // The buffer changes only when the merge succeeded.
    Level mergeText(QString& buffer, Destination destination);

    // Declares a multi and, right after it, its named orders.
    Level AddMulti(const QString& name, const QString& description, std::shared_ptr<MultiView> view,
                   const QString& filter, const QString& order, int32_t* count, bool deprecated);
    Level AddMultiOrder(const QString& multi, const QString& description, const QString& orderName,
                        const QString& order, bool deprecated);
    const std::vector<MultiDecl>& multis() const { return m_multis; }
    const std::vector<MultiOrderDecl>& multiOrders() const { return m_multiOrders; }
    // The template editor's menu of the multis that are not deprecated, each
    // with orders as a submenu "{Default Order|...}", and the token of an item
    // of that menu (numbered from 1, submenu items included; empty past the end).
    QString GetMultiPopupText() const;
    QString GetMultiToken(int item) const;

    // Every multi's count to 0 (each document starts so), or the counts of one multi.
    virtual void ResetMultiCounts();
    virtual void ResetMultiCount(const QString& name);

    bool GENERATEEXPLANATIONS = false; // explain mode: descriptions in place of values
    // The word-processor wrapper, made by Init for its word-processor type.
    std::unique_ptr<WordProcessorClass> WPHANDLER;
    bool TEMPLATEMODE = false;
    VarQ VARQ; // the tokens of the text being processed
    QString TEMPLATEDIR;
    QString ORIGCONTEXT; // "MATTER", "INVOICE", "RECEIPT", "CONTACT"
    int32_t ORIGCONTEXTID = 0;
    QString CURRENTCONTEXT;
    int32_t CURRENTCONTEXTID = 0;
    // The multi being expanded.
    QString MULTINAME;
    QString MULTIFILTER;
    QString MULTIORDER;
    MultiView* MULTIVIEW = nullptr;
    int32_t* MULTICOUNT = nullptr;

protected:
    // The description of a declared multi, for explain mode; none while no
    // multis are declared.
    virtual std::optional<QString> multiDescription(const QString& name) const;
    void showDescription(const QString& text) const;
    // Selects the multi of a token (names and orders in upper case) before
    // it is expanded: its filter with the context id, its order, its count.
    virtual Level SetMulti(const QString& name, const QString& order);
    // The context in force for the selected multi; the base restores the
    // context of the generation.
    virtual Level SetMultiContext();
    // Expands the multi token just found by Search into its repeated rows.
    virtual Level ProcessMulti(VarQ& queue, VarQItem& entry);
    // Hooks around each record of a multi.
    virtual void LoadMultiRecord(const QString& name);
    virtual MultiTake TakeMultiRecord(const QString& name);
    virtual void AccumulateMultiTotals(const QString& name);
    // Fills one copy of a pattern, forward from the cursor; each token of a
    // table row is searched from the start of its cell.
    Level ApplyRowVariables(VarQ& row, bool tableRow);
    // True when an E token of the row is empty or an N token is not.
    static bool IsRowExcluded(const VarQ& row);

private:
    struct CatalogueEntry {
        QString formula;
        QString description;
        QString defaultFormat;
    };
    // Turns the held brackets of the values back into "<" and ">" in the body
    // or in one header or footer.
    void restoreValueBrackets(bool headerOrFooter, bool header, int section, int type);
    // Applies the evaluated entries of the queue as ApplyVariable would, one
    // after the other, in one call of the control.
    void applyInOneCall(bool headerOrFooter, bool header, int section, VarQ& queue, int type);

    // The headers and footers read with the body, until they are merged.
    struct HeaderFooterPart {
        int section = 0;
        bool header = false;
        int type = 0;
        QString text;
    };
    std::optional<std::vector<HeaderFooterPart>> m_headerParts;
    // A value of a repeated row put held brackets into the document.
    bool m_heldBrackets = false;
    // A pattern of a repeated block took a token that stands before its
    // multi's token: the queue no longer says which tokens are left.
    bool m_patternTookOtherTokens = false;
    // The catalogue entry of a name; nullopt when absent, and `failed` set
    // (after telling the user) when the catalogue could not be read.
    std::optional<CatalogueEntry> findField(const QString& name, bool& failed);
    static QString escaped(const QString& value, Destination destination);

    // Reads the selected multi's records, calling `row` for each one taken
    // and evaluated (the hooks and the count included); false when the
    // records cannot be read.
    bool readMultiRecords(const QString& name, VarQ& row, bool accumulate, const std::function<void()>& kept);
    // The steps that fill a table row's copy with the row's values.
    void addRowSteps(const VarQ& row, RowSteps& steps);

    std::vector<MultiDecl> m_multis;
    std::vector<MultiOrderDecl> m_multiOrders;
    ThreadContext* m_catalogue = nullptr;
    // The catalogue's fields read since the part began (checkVariables):
    // every row of a multi names the same few.
    std::map<QString, std::optional<CatalogueEntry>> m_fields;
    int m_wordProcessorType = 1;
    ExpressionEvaluator m_names;
    std::function<void(const QString&)> m_describe;
};

} // namespace zarn
