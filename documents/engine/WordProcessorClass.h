#pragma once

#include <cstdint>
#include <memory>

#include <QList>
#include <QString>

#include "platform/automation/Automation.h"

namespace zarn {

// The steps that fill one row of a repeated block, in the row's token order:
// each replaces its token with a value, removes the token's paragraph or
// removes the token alone, looking only after the previous step in its row.
class RowSteps {
public:
    void insert(const QString& token, const QString& value);
    void removeParagraph(const QString& token);
    void removeToken(const QString& token);
    // Removes the token's table row, or its paragraph outside a table (ApplyTokens only).
    void removeBlock(const QString& token);
    // Ends the row; the text holds every row ended so far.
    void endRow();
    const QString& text() const { return m_text; }
    // Whether a text holds the separators of the steps' text, which a token
    // or a value cannot carry.
    static bool holdsSeparators(const QString& s);

private:
    void add(QChar kind, const QString& token, const QString& value);
    QString m_text;
};

// The program's side of the word-processor control of the office library:
// one operation for every member the generator needs, each calling the hosted
// control by name with typed arguments. Strings go with their trailing blanks
// cut; a flag is a Boolean; a left-out position stays missing, so the control
// uses its default.
//
//     WordProcessorClass wp;
//     wp.WORDCONTROL = automation::Object::create(wp.CREATE_WORD, &why);   // the driver hosts it
//     if (!wp.isTrue(wp.Start()) || !wp.isTrue(wp.CreateDoc(templateFile)))
//         return Level::Failed;
//     wp.Replace("<i:m-mat>", "Smith v Jones", true);
//
// Answers come back as the control gives them: a number (text that is not a
// number is 0) or a text. A call made while no control is hosted reaches
// nothing and answers 0 or an empty text, which never compares as true. The
// class reports nothing itself: a member that fails inside the control shows
// the control's own message and answers its failure value. Escaping values for
// the replace codes of the word processor is the generator's job.
class WordProcessorClass {
public:
    WordProcessorClass();
    virtual ~WordProcessorClass();
    WordProcessorClass(const WordProcessorClass&) = delete;
    WordProcessorClass& operator=(const WordProcessorClass&) = delete;

    // Sets the ProgIDs, the library's name and the true and false answers.
    void InitWord();

    // True when an answer equals VBTRUE.
    bool isTrue(int32_t answer) const;

    // While on, a call the control fails (one that reports a message or
    // raises an error) is kept, not shown; every call after it reaches
    // nothing, so one failure of a document is one message. Turning it on
    // forgets what was kept.
    void collectFailures(bool on);
    bool failed() const { return !m_failure.isEmpty(); }
    // What the control said of the first failure.
    const QString& failure() const { return m_failure; }
    // Whether the office behind the control still runs; asks without
    // starting one.
    bool OfficeRunning();

    virtual int32_t Start();
    virtual int32_t StopWord();
    virtual void SetVisible(bool on);
    virtual void SetActive(bool on);
    virtual void SetScreenUpdating(bool on);
    virtual int32_t CreateDoc(const QString& templateFile);
    virtual void FinaliseDoc();
    // current: save under the document's own name, whatever file holds.
    virtual void SaveDoc(const QString& file, bool current);
    virtual void PrintDoc(int copies, bool background);
    virtual void CloseDoc();
    // The background prints and saves still running; the document may be
    // closed once it is 0.
    virtual int32_t IsPrinting();
    // 0, 0 reads the whole body.
    virtual QString ReadText(int32_t start, int32_t end);
    // The body's text and every header and footer that is on, in one call:
    // the body, then for each part RS (0x1E), its section, US (0x1F), 1 for
    // a header or 0, US, its type, US and its text.
    virtual QString ReadAllText();
    // type: 1 primary, 2 first page, 3 even pages; the whole text.
    virtual QString ReadHeaderFooterText(int section, bool header, int type);
    virtual int32_t NumberOfSections();
    virtual int32_t Search(const QString& text);
    // Replaces the first match, from the top of the document or from the cursor.
    virtual int32_t Replace(const QString& find, const QString& replacement, bool fromTop);
    // Replaces every match in the body.
    virtual int32_t ReplaceAll(const QString& find, const QString& replacement);
    // Replaces every match in one header or footer.
    virtual int32_t ReplaceHeaderFooter(int section, bool header, int type, const QString& find,
                                        const QString& replacement);
    virtual void SelectParagraph();
    virtual QString SelectionText();
    virtual void Cut();
    virtual void Paste();
    // As many pastes in one call: the rows of a repeated block.
    virtual void PasteRows(int count);
    // Fills the rows of a repeated block from the cursor's row down, one row a
    // record of `rows` (RowSteps below), in one call.
    virtual void FillRows(const QString& rows);
    // Applies the steps of one row of RowSteps (tokens already cut of
    // trailing blanks) in one call, each as its members would: an insert as
    // Replace from the top (in a header or footer, section > 0, as
    // ReplaceHeaderFooter), a removal as Search, SelectRow or SelectParagraph
    // and Cut. Answers, step by step, "1" where the token was found.
    virtual QString ApplyTokens(int section, bool header, int type, const QString& steps);
    virtual int32_t InTable();
    virtual void SelectRow();
    virtual int32_t CellCount();
    virtual QString CellText(int32_t cell);
    // Every cell's text of the row, as CellCount and CellText give them, in
    // one call; empty where the control gives none.
    virtual QStringList RowTexts();
    // InTable, and where it says yes SelectRow, Replace of `token` by nothing
    // (not from the top), RowTexts, SelectRow and Cut, in one call: 1 with
    // the row's texts as RowTexts gives them, 0 outside a table, -1 where
    // the control gives no answer.
    virtual int TakeRow(const QString& token, QStringList& texts);
    virtual void CursorStartOfCell();
    virtual void CursorLeft(int units);
    virtual void CursorRight(int units);
    virtual void CursorEndOfParagraph();
    virtual void GoToLine(int32_t line);
    // Moves the cursor by table rows; negative rows move upwards.
    virtual void MoveRows(int rows);
    virtual int32_t SetHeaderFooter(const QString& source, const QString& destination, bool header, bool footer,
                                    bool font);
    virtual void SaveDocAsPDF();

    QString CREATE_WORD;    // ProgID of the word-processor control
    QString CREATE_OUTLOOK; // ProgID of the mail control
    QString CONTROLDLL;     // the control library's file name
    QString VBTRUE;         // the answer that means true
    QString VBFALSE;
    // The hosted control; empty while none is hosted. The driver that hosts
    // it releases it.
    std::unique_ptr<automation::Object> WORDCONTROL;

protected:
    bool m_collecting = false;
    QString m_failure;

    automation::CallResult send(const QString& member, const QList<automation::Value>& args = {});
    int32_t number(const QString& member, const QList<automation::Value>& args = {});
    QString text(const QString& member, const QList<automation::Value>& args = {});
};

// The same operations on the Writer control.
class WriterProcessorClass final : public WordProcessorClass {
public:
    WriterProcessorClass();
    void InitWriter();

    // The Writer control takes its three flags as Bytes.
    int32_t SetHeaderFooter(const QString& source, const QString& destination, bool header, bool footer,
                            bool font) override;
};

} // namespace zarn
