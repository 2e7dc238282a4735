#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "office-control/word/ModelSteps.h"
#include "office-control/word/Office.h"
#include "office-control/word/Uno.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

// One Writer document of an office, with the selection of its (hidden) view:
// what the Word and Writer controls do to a document, in the office's terms.
// Sections are runs of page styles in the body; a header or footer of kind 1,
// 2 or 3 is the page style's plain, first-page or left-page text. Cut and
// paste go through the view's transferable, which the document keeps, and
// never through a clipboard.

namespace zarn::office {

// Thrown by print() when the machine has no printer set up.
struct NoPrinter {};

// Told of a step that failed as the member doing it alone fails: that
// member's label ("Search ") and what was thrown.
using StepFailure = std::function<void(const char* label, std::exception_ptr error)>;

class Document {
public:
    // Loads a file hidden with macros off; asTemplate makes a new untitled
    // document from it. An empty path makes a new blank document.
    static std::unique_ptr<Document> load(std::shared_ptr<Office> office, const std::string& path, bool asTemplate);
    // Releases the document without closing it.
    ~Document();

    Office& office() const { return *m_office; }
    bool open() const { return m_open; }
    // Whether the office start this document was opened in still runs.
    bool officeRuns() const { return m_office->running() && m_office->starts() == m_start; }
    // Loaded read-only: another office held the file, or it cannot be
    // written; a save would fail.
    bool readOnly() const { return m_readOnly; }

    void close(bool save);
    // Saves to the document's file; a document unchanged since it was read
    // from or written to that file, which nobody has written since either,
    // is not written again.
    void save();
    // Saves to path within saveSeconds(); past it the office is ended, what
    // its unfinished write left beside path is removed and a Failure says so.
    // Onto its own unchanged file, as save().
    void saveAs(const std::string& path);
    // How long a save may take: ZARN_OFFICE_SAVE_SECONDS, or kSaveSeconds.
    static int saveSeconds();
    static constexpr int kSaveSeconds = 120;
    std::string location() const; // empty for a document never saved
    std::string title() const;
    void exportPdf(const std::string& path);
    void print(int copies, const std::string& file);
    void finalise();
    void showWindow(bool visible);
    void toFront();
    void lockScreen(bool lock);

    // The body's text as the office gives it (tables included).
    OUString bodyText();
    std::vector<OUString> sections();
    uno::Reference<uno::css::beans::XPropertySet> pageStyle(int section);
    // The body's text, then each header and footer that is on, in section
    // order, footers before headers, kinds 1 to 3: each after RS (0x1E) as
    // its section, US (0x1F), 1 for a header or 0, US, its kind, US, its text.
    OUString allText();
    // The header or footer text of a section, or null when it is off.
    uno::Reference<text::XText> headerFooter(int section, bool header, int kind);
    // The same in a page style already looked up; knownOn: the header or
    // footer is known to be on.
    uno::Reference<text::XText> headerFooterOf(const uno::Reference<uno::css::beans::XPropertySet>& style, bool header,
                                               int kind, bool knownOn = false);

    // Selection.
    void typeText(const OUString& s);
    bool find(const FindOptions& opts);
    // Replaces the first match (option 1), every match (2) or only finds (0) in the body.
    bool replace(const FindOptions& opts, const OUString& with, int option);
    // Replaces every match inside one text (a header or footer).
    bool replaceIn(const uno::Reference<text::XText>& scope, const FindOptions& opts, const OUString& with);
    bool inTable();
    void selectRow();
    int cellCount();
    OUString cellText(int cell);
    // Every cell's text of the selection's row, left to right, each after the
    // first after US (0x1F): CellCount and each CellText in one call.
    OUString rowTexts();
    // InTable, and where it says yes SelectRow, Replace of `token` by
    // nothing, RowTexts, SelectRow and Cut, in one go: the row's texts
    // (RowTexts' answer), or none, with nothing changed, outside a table.
    // Inside the office's process where it can.
    std::optional<std::vector<OUString>> takeRow(const FindOptions& token);
    void cut();
    void paste();
    // Pastes rows `count` times in one go, as that many pastes would; copies
    // of the copies fill the new rows, so the office lays the table out a
    // few times, not once a row. Anything else is pasted `count` times. A
    // count of 0 only settles a cut table row that was its table's only one:
    // the table goes.
    void pasteRows(int count);
    // Gives rows copied by pasteRows the texts they still wait for, except
    // the columns (`writtenColumns`) a fill has written in its rows
    // (`writtenFirst` to `writtenLast`). Every member but a fill and a
    // cursor move is preceded by this.
    void settlePendingRows(const std::vector<bool>& writtenColumns = {}, int writtenFirst = 0, int writtenLast = -1);
    // Puts the view's cursor where a row's Cut, PasteRows and the row moves
    // after them left it: they only note where, since placing it lays the
    // table out, and the paste or fill that follows places it anew. Every
    // member but those and a cursor move is preceded by this.
    void placeCursor();
    // Fills rows of the selection's table, from its row down, one row a
    // record of `rows`: records end with RS (0x1E), each holds steps ending
    // with GS (0x1D), a step is a kind, US (0x1F), a token, US and a value.
    // Kind 'I' replaces the token with the value (with the replace codes),
    // 'P' removes the token's paragraph, anything else the token alone. Each
    // step looks for its token after the previous one, within its row only; a
    // token not there is skipped. The cursor ends below the rows filled.
    void fillRows(const OUString& rows);
    // The steps of a merge in one go, written as one record of fillRows: 'I'
    // puts the value in place of the token, 'P' removes the token's paragraph,
    // 'B' its table row (its paragraph outside a table), anything else the
    // token alone. Each step is done as the members it stands for would do
    // it: an insert as Replace from the top, a removal as Search (`find`
    // gives its settings) and then SelectParagraph, SelectRow or neither, and
    // Cut, except that what is removed is not kept for a paste. In a header or
    // footer (`scope`) only inserts are applied, each as ReplaceHeaderFooter.
    // The office lays the document out once, at the end. Answers, step by
    // step, '1' where the token was found, '0' where not.
    std::string applyTokens(const OUString& steps, const FindOptions& find,
                            const std::function<uno::Reference<text::XText>()>& scope, const StepFailure& failed);
    void selectParagraph();
    OUString selectionText();
    void moveLeft(int count, int unit, bool extend);
    void moveRight(int count, int unit, bool extend);
    void move(int unit, int count);
    void startOfParagraph();
    void endOfParagraph();
    void startOfCell();
    void endOfCell();
    void gotoLine(int line);

    uno::Reference<uno::css::lang::XComponent> component() const { return m_model; }

private:
    using Cell = ViewCell;
    struct Clip {
        uno::Reference<uno::css::datatransfer::XTransferable> data;
        bool rows = false;
        OUString table;
        int rowCount = 0;
        // The cut row was its table's only row and is still there: pasting
        // copies of it puts them above it and then removes it.
        bool patternKept = false;
    };

    Document(std::shared_ptr<Office> office, uno::Reference<uno::css::lang::XComponent> model);
    void requireOpen() const;
    uno::Reference<text::XTextViewCursor> viewCursor() const;
    // The range the view has selected; the view cursor where there is none.
    uno::Reference<text::XTextRange> selectedRange() const;
    uno::Reference<uno::css::frame::XController> controller() const;
    uno::Reference<uno::css::view::XSelectionSupplier> selection() const;
    // The steps of applyTokens from `first` that the model alone takes
    // (runModelSteps), run inside the office's process where it can.
    StepRun runInModel(const OUString& encoded, const std::vector<TokenStep>& steps, size_t first,
                       const uno::Reference<text::XTextRange>& end, const FindOptions& find);
    // A removal of applyTokens as the members would do it, through the view;
    // false when the token could not be selected.
    bool removeThroughView(const uno::Reference<text::XTextRange>& found, sal_Unicode kind, const StepFailure& failed);
    // The arguments of a steps job `job` that finds as `opts` says, `more`
    // after them.
    uno::Sequence<uno::css::beans::NamedValue> withFindArguments(
        const char* job, const FindOptions& opts, std::initializer_list<uno::css::beans::NamedValue> more = {}) const;
    // Whether the document holds a table anywhere.
    bool hasTables() const;
    uno::Reference<uno::css::container::XNameAccess> pageStyles() const;
    // The sections as the body's paragraphs give them.
    std::vector<OUString> readSections();
    uno::Reference<text::XTextRange> findWrapped(const FindOptions& opts, bool* wrapped);
    void select(const uno::Reference<text::XTextRange>& r);
    std::optional<Cell> currentCell() const;
    std::vector<OUString> rowCells(const uno::Reference<text::XTextTable>& table, int row) const;
    int rowCount(const uno::Reference<text::XTextTable>& table) const;
    void selectRows(const uno::Reference<text::XTextTable>& table, int first, int last);
    // The same with the table's cell names known.
    void selectRows(const uno::Reference<text::XTextTable>& table, const uno::Sequence<OUString>& names, int first,
                    int last);
    void cursorToRow(const uno::Reference<text::XTextTable>& table, int row, int column);
    void cursorAfterTable(const uno::Reference<text::XTextTable>& table);
    // After rows up to `last` were pasted: the row below them, or after the table.
    void cursorBelowRows(const uno::Reference<text::XTextTable>& table, int last);
    // The table copied rows go into and the index they go in at.
    uno::Reference<text::XTextTable> pasteTarget(int* at);
    void collapseRowSelection(bool toEnd);
    // Puts `copies` copies of row `at` + 1 above it, made by the table and
    // given its direct character formatting, their texts left pending; false,
    // with nothing changed, where the row holds what such copies would lose.
    bool copyRowAbove(const uno::Reference<text::XTextTable>& table, int at, int copies);
    // The office's own merge steps; none where it has none or the steps go
    // call by call (ZARN_OFFICE_CALL_BY_CALL).
    uno::Reference<uno::css::task::XJob> stepsJob() const;
    // Each of `texts` in the cell of `table` that `names` names at the same
    // place, in one trip to the office; false, with nothing written, where
    // the office cannot take them so.
    bool writeCellsInOffice(const uno::Reference<text::XTextTable>& table, const std::vector<OUString>& names,
                            const std::vector<OUString>& texts);
    // fillRows in one write a run of cells, when every step replaces a token
    // that is its cell's whole text with a value without codes (or removes
    // it), in the same cells of each row; false, with nothing changed, else.
    // `written`: the columns it wrote.
    bool fillWholeCells(const uno::Reference<text::XTextTable>& table,
                        const std::vector<std::pair<int, std::vector<OUString>>>& rowCellNames,
                        const std::vector<std::vector<OUString>>& allTexts, size_t firstRow,
                        const std::vector<std::vector<TokenStep>>& records, std::vector<bool>* written);
    // Removes a kept pattern row, at `index` (from 0) of its table, once its
    // copies are in; with none, the table goes as the row would have.
    void removeKeptPattern(const uno::Reference<text::XTextTable>& table, int index);
    // The same for a kept pattern row nothing was pasted from.
    void settleKeptPattern();
    // Runs a write of the document to path within saveSeconds() (see saveAs).
    // A write the office refuses fails with what failed in plain words.
    void bounded(const std::string& path, const std::function<void()>& write);
    // Whether path is the file this document last read or wrote, as it was
    // then, and the document has not changed since: a save has nothing to do.
    bool unchangedOnDisk(const std::string& path);
    void moveBy(int unit, int count, bool extend);
    void cellEdge(bool end);
    void moveAcross(int count, int unit, bool extend, bool right);

    std::shared_ptr<Office> m_office;
    unsigned m_start = 0;       // the office's start it was opened in
    std::string m_lastLocation; // the file the document was saved to or loaded from, before a save
    uno::Reference<uno::css::lang::XComponent> m_model;
    uno::Reference<uno::css::frame::XModel> m_frameModel;
    uno::Reference<text::XText> m_body;
    // Asked of the office once: every question is a trip to it.
    mutable uno::Reference<uno::css::frame::XController> m_controller;
    mutable uno::Reference<text::XTextViewCursor> m_viewCursor;
    mutable uno::Reference<uno::css::view::XSelectionSupplier> m_selection;
    mutable uno::Reference<uno::css::container::XNameAccess> m_tables;
    mutable uno::Reference<uno::css::container::XNameAccess> m_pageStyles;
    uno::Reference<uno::css::util::XModifiable> m_modifiable;
    // The file the document was loaded from, as it was then; empty for none.
    std::string m_source;
    // The file the document was last read from or written to, as it was
    // then (fileIdentity); empty for none.
    std::string m_written;
    std::unique_ptr<ModelSearch> m_finder;
    bool m_open = true;
    bool m_readOnly = false;
    int m_locks = 0;
    std::optional<Cell> m_rowSelected; // the row SelectRow chose, until the selection moves
    Clip m_clip;
    // Rows of a table (first to last, from 1) copied from a pattern whose
    // cell texts they do not hold yet.
    struct PendingRows {
        OUString table;
        int first = 0;
        int last = 0;
        std::vector<OUString> texts;
        // The row below them they were copied from, which holds those texts.
        int source = 0;
    };
    std::optional<PendingRows> m_pendingRows;
    // Where Cut of a row or PasteRows left the view's cursor (below row
    // `below` of `table`, as cursorBelowRows puts it), and the rows a Move
    // after it goes, not yet done in the view.
    struct PendingCursor {
        uno::Reference<text::XTextTable> table;
        int below = 0;
        bool moved = false;
        int rows = 0;
    };
    std::optional<PendingCursor> m_pendingCursor;
    // The row a fill starts on after PasteRows and a Move of rows, worked
    // out from m_pendingCursor without the view; none where only the view
    // can tell.
    std::optional<Cell> pendingCursorRow();
    // fillRows from the row of `first`.
    void fillRowsFrom(const Cell& first, const OUString& rows);
    // A body paragraph SelectParagraph chose without its mark (a table follows).
    uno::Reference<text::XTextRange> m_markless;
};

} // namespace zarn::office
