#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "office-control/word/Uno.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <com/sun/star/document/XActionLockable.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/util/XModifiable2.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <rtl/ustrbuf.hxx>

// The searches and model-only changes of a merge, written once for both
// places they run: in the control, over the bridge, and inside the office
// process (the office library libzarnofficesteps.so), where a run of merge
// steps costs one trip to the office instead of several a step. The same code
// in both places makes the same document.

namespace zarn::office {

namespace text = uno::css::text;

struct FindOptions {
    OUString text;
    int wrap = 1; // 0 stop at the end, 1 continue from the other end, 2 stop (nobody to ask)
    bool forward = true;
    bool beginAtTop = false;
    bool matchCase = true;
    bool wholeWord = false;
    bool wildcards = false;
};

// One step of a merge (applyTokens) or of a row fill (fillRows): its kind,
// its token and its value.
struct TokenStep {
    sal_Unicode kind = u' ';
    OUString token;
    OUString value;
};

// The records of a row fill, each a list of steps (see Document::fillRows).
std::vector<std::vector<TokenStep>> parseTokenSteps(const OUString& rows);

// Appends one character (the buffer's own append of a character takes it for
// a number).
inline void appendChar(rtl::OUStringBuffer& buffer, sal_Unicode c)
{
    buffer.append(&c, 1);
}

// The failure of a member that needs the selection in a table.
Failure notInTable();

// Puts `with` in place of the range's text, reading the replace codes: ^p a
// new paragraph, ^l a line break, ^t a tab, ^^ a caret; any other caret
// stays. Nothing else in `with` is read as anything but text.
void replaceWithCodes(const uno::Reference<text::XTextRange>& r, const OUString& with);

// The model alone is changed while held: the office lays the document out
// once, when it is let go, not after every change. A document already
// modified is not marked so again at every change meanwhile: each mark is
// announced to the office's listeners, and a fill of many cells spent much
// of its time on them.
class ModelLock {
public:
    ModelLock(const uno::Reference<uno::css::frame::XModel>& model,
              const uno::Reference<uno::css::lang::XComponent>& component)
        : m_model(model), m_actions(component, uno::UNO_QUERY)
    {}
    ~ModelLock() { release(); }
    ModelLock(const ModelLock&) = delete;
    ModelLock& operator=(const ModelLock&) = delete;

    void hold()
    {
        if (m_held)
            return;
        m_model->lockControllers();
        m_held = true;
        if (m_actions.is())
            m_actions->addActionLock();
        // Left alone where it is not modified yet (the first change must
        // say so) or where a lock around this one holds the state already.
        const uno::Reference<uno::css::util::XModifiable2> state(m_model, uno::UNO_QUERY);
        if (state.is() && state->isModified() && state->isSetModifiedEnabled()) {
            state->disableSetModified();
            m_state = state;
        }
    }
    void release() noexcept
    {
        if (!m_held)
            return;
        m_held = false;
        try {
            if (m_state.is())
                m_state->enableSetModified();
            m_state.clear();
            if (m_actions.is())
                m_actions->removeActionLock();
            m_model->unlockControllers();
        } catch (const uno::css::uno::Exception&) {
            // An office gone meanwhile has nothing left to unlock.
        }
    }

private:
    uno::Reference<uno::css::frame::XModel> m_model;
    uno::Reference<uno::css::document::XActionLockable> m_actions;
    uno::Reference<uno::css::util::XModifiable2> m_state; // set while its changes are held unannounced
    bool m_held = false;
};

// "B12" is column 1, row 12; names of split cells ("B1.1.1") are not parsed.
bool parseCellName(const OUString& name, int* column, int* row);
// The cells of one row of a table whose cells are `names`, left to right.
std::vector<OUString> cellsOfRow(const uno::Sequence<OUString>& names, int row);

// Rows copied by copyRowsAbove, whose cell texts wait to be written.
struct CopiedRows {
    OUString table;              // its name
    std::vector<OUString> texts; // the pattern's cell texts, left to right
};

// Puts `copies` copies of row `at` + 1 of `table` above it, made by the
// table and given the pattern cells' direct character formatting, with
// their texts left for the caller; none, with nothing changed, where the row
// holds what such copies would lose (several paragraphs, fields, frames,
// mixed formatting). The model is held (ModelLock) while it changes.
std::optional<CopiedRows> copyRowsAbove(const uno::Reference<uno::css::lang::XComponent>& model,
                                        const uno::Reference<text::XTextTable>& table, int at, int copies);

// The finds and model-only removals of one document.
class ModelSearch {
public:
    ModelSearch(const uno::Reference<uno::css::uno::XInterface>& model, const uno::Reference<text::XText>& body);

    // The search descriptor for these settings; one is kept and only what
    // changed is set again.
    uno::Reference<uno::css::util::XSearchDescriptor> descriptor(const FindOptions& opts) const;
    // plainBody: set when the range is in the body's own text, not a table's.
    bool inBody(const uno::Reference<text::XTextRange>& r, bool* plainBody = nullptr) const;
    // The next match after `from` (from the start for none) in `scope`, or
    // in the body and its tables for none. cursor: receives the match as a
    // paragraph cursor where the office gives one.
    uno::Reference<text::XTextRange> findNext(const uno::Reference<text::XTextRange>& from, const FindOptions& opts,
                                              const uno::Reference<text::XText>& scope, bool* plainBody = nullptr,
                                              uno::Reference<text::XParagraphCursor>* cursor = nullptr) const;
    // A removal's token found as Search finds it: from `from`, wrapping
    // round to the body's other end as `opts` says.
    uno::Reference<text::XTextRange> findWrapping(const uno::Reference<text::XTextRange>& from, const FindOptions& opts,
                                                  bool* plainBody,
                                                  uno::Reference<text::XParagraphCursor>* cursor) const;
    // The paragraph (with its mark, as SelectParagraph selects it) of a token
    // found in the body's own text, removed in the model alone (`cursor` the
    // match itself, when the office gave it as one, which is then moved):
    // where the removal left the text, or null, with nothing changed, where
    // no paragraph is found there. Throws, with nothing changed, where the
    // paragraph cannot be selected.
    uno::Reference<text::XTextRange> removeParagraph(const uno::Reference<text::XTextRange>& found,
                                                     const uno::Reference<text::XParagraphCursor>& cursor) const;

    const uno::Reference<text::XText>& body() const { return m_body; }

private:
    // The same for a paragraph with no mark to go with it (a table follows,
    // or it is the body's last), from a cursor within it: its text and then
    // the paragraph go, as Cut takes such a selection.
    uno::Reference<text::XTextRange> removeMarkless(const uno::Reference<text::XParagraphCursor>& cursor) const;

    uno::Reference<uno::css::uno::XInterface> m_model;
    uno::Reference<text::XText> m_body;
    mutable uno::Reference<uno::css::util::XSearchable> m_searchable;
    mutable uno::Reference<uno::css::util::XSearchDescriptor> m_search;
    mutable std::optional<FindOptions> m_searchSet; // what m_search was set to
};

// Search: the first match from the view's cursor on (or from the top, as
// `opts` says), selected in the view; false, with nothing changed, for none.
bool findAndSelect(const uno::Reference<uno::css::frame::XModel>& model, const uno::Reference<text::XText>& body,
                   const FindOptions& opts);

// A table's cell names grouped by row, left to right, in row order.
std::vector<std::pair<int, std::vector<OUString>>> rowsOfCells(const uno::Sequence<OUString>& names);
// Every cell's text in one call, in the shape of `rows`; empty when the
// office cannot give them so (split cells) or a cell holds a number.
std::vector<std::vector<OUString>> cellTexts(const uno::Reference<text::XTextTable>& table,
                                             const std::vector<std::pair<int, std::vector<OUString>>>& rows);
// The body's text as Document::bodyText gives it, from the body's one string
// and its tables' cells (`tables`, the document's); none where a table cannot
// be placed in it for certain.
std::optional<OUString> bodyTextInOneRead(const uno::Reference<text::XText>& body,
                                          const uno::Reference<uno::css::container::XIndexAccess>& tables);
// The same a paragraph at a time: a table's rows a line each, cells apart by tabs.
OUString bodyTextByParagraphs(const uno::Reference<text::XText>& body);
// The header or footer text of kind 1 to 3 of a page style, or null where it
// is off or shared; knownOn: it is known to be on.
uno::Reference<text::XText> headerFooterOfStyle(const uno::Reference<uno::css::beans::XPropertySet>& style, bool header,
                                                int kind, bool knownOn);
// Appends each header and footer that is on of the sections (their page
// styles, from `pages`), as Document::allText gives them.
void appendHeadersAndFooters(rtl::OUStringBuffer& out, const uno::Reference<uno::css::container::XNameAccess>& pages,
                             const std::vector<OUString>& sections);
// Document::allText of a document whose sections are `sections`.
OUString allTextOf(const uno::Reference<uno::css::uno::XInterface>& model, const uno::Reference<text::XText>& body,
                   const std::vector<OUString>& sections);

// What takeRow did to a row whose cell holds the view's cursor.
struct TakenRow {
    std::vector<OUString> texts; // the row's cell texts once its token went, as RowTexts reads them
    uno::Reference<uno::css::datatransfer::XTransferable> clip; // the row, as Cut takes it
    uno::Reference<text::XTextTable> table;
    OUString tableName;
    int row = 0;              // the cut row, from 1
    bool patternKept = false; // it was its table's only row: it stays, and the cursor is in it
};

// InTable, SelectRow, Replace of `token` (found as Replace finds it, from the
// view's cursor) by nothing, RowTexts, SelectRow and Cut of the row, as those
// members do them one after another through the view: none, with nothing
// changed, where the view's cursor is not in a table. Throws Failure where a
// member would fail (the steps before it done).
std::optional<TakenRow> takeRow(const uno::Reference<uno::css::frame::XModel>& model,
                                const uno::Reference<text::XText>& body, const FindOptions& token);

// The cell the view's cursor `cursor` is in: none outside a table.
struct ViewCell {
    uno::Reference<text::XTextTable> table;
    OUString name;
    int column = 0; // from 0
    int row = 0;    // from 1
};
std::optional<ViewCell> viewCell(const uno::Reference<text::XTextViewCursor>& cursor);

// Puts the view's cursor `vc` at the start of the cell of `table` at `row`
// (from 1) and `column` (from 0), or of the row's first cell where it has no
// such column.
void cursorToCell(const uno::Reference<text::XTextViewCursor>& vc, const uno::Reference<text::XTextTable>& table,
                  int row, int column);
// Puts the view's cursor `vc` after `table`: one line down from the end of
// its last cell, at the start of that paragraph, or at the body's end where
// the view cannot go down into the body.
void cursorAfterTable(const uno::Reference<text::XTextViewCursor>& vc, const uno::Reference<text::XText>& body,
                      const uno::Reference<text::XTextTable>& table);

// Puts the view's cursor below row `last` (from 1) of `table`, as
// Document::cursorBelowRows does over the bridge: at the start of the next
// row's first cell, or after the table (the body's end where the view
// cannot go down into the body).
void cursorBelowRows(const uno::Reference<uno::css::frame::XModel>& model, const uno::Reference<text::XText>& body,
                     const uno::Reference<text::XTextTable>& table, int last);
// The same with the view's cursor `vc`.
void cursorBelowRows(const uno::Reference<text::XTextViewCursor>& vc, const uno::Reference<text::XText>& body,
                     const uno::Reference<text::XTextTable>& table, int last);

// What a run of merge steps did.
struct StepRun {
    std::string found;                    // '1' or '0' for each step run
    size_t next = 0;                      // the first step not run: one for the view, or the end
    uno::Reference<text::XTextRange> end; // where the last change was, or null for none
    bool removed = false;                 // whether a step removed text
};

// Runs the steps of Document::applyTokens from `first` in the body, while
// each can be done in the model alone, and stops before the first that
// cannot (its token outside the body's own text, `modelAlone` false, or a
// paragraph that needs the view): that step is left as it was, for the
// caller to do through the view, as is one whose find or selection failed,
// so that its member reports it. `end` is where the step before `first`
// left off (null for none: removals then begin where the view's cursor is,
// `viewFrom(forward)`); `find` gives a removal's search settings.
StepRun runModelSteps(const ModelSearch& search, const std::vector<TokenStep>& steps, size_t first,
                      uno::Reference<text::XTextRange> end, const FindOptions& find, bool modelAlone,
                      const std::function<uno::Reference<text::XTextRange>(bool forward)>& viewFrom);

} // namespace zarn::office
