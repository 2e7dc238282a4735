#pragma once

#include <array>
#include <memory>

#include "framework/list/EditListClass.h"
#include "framework/list/TagQueueClass.h"

namespace zarn {

// A list whose records the user can tag: in tagging mode a first column
// shows a tick box per record, and the window then acts on the tagged
// records (prints invoices for them, opens the document generator with them)
// by walking tagList(). Tagging needs the right Right::Tag of the window's area.
//
// The tag column is list column 1, so a window numbers its own columns from 2:
//
//     m_list.SetTagFields(true, {.tagItem = tag, .untagItem = untag, .tagAll = tagAll,
//                                .untagAll = untagAll, .taggingOff = done, .taggingOn = start});
//     m_list.SetControls({...});
//     m_list.AddColumn(2, {.FIELDNAME = "MAT:ShortName", ...});
//
// Keys: F6 turns tagging on and off, Ctrl+T and Ctrl+U tag and untag the
// record and move on, Ctrl+Alt+T and Ctrl+Alt+U tag and untag them all; a
// double click toggles the record's tag. The tags outlive tagging mode and
// reloads, less the records no longer listed.
class TagEditListClass : public EditListClass {
    Q_OBJECT

public:
    // The window's tagging buttons; absent ones are null.
    struct TagControls {
        QAbstractButton* tagItem = nullptr;
        QAbstractButton* untagItem = nullptr;
        QAbstractButton* tagAll = nullptr;
        QAbstractButton* untagAll = nullptr;
        QAbstractButton* taggingOff = nullptr;
        QAbstractButton* taggingOn = nullptr;
    };

    explicit TagEditListClass(QObject* parent = nullptr);
    ~TagEditListClass() override;

    // Whether the list offers tagging, and its buttons.
    void SetTagFields(bool allowTagging, const TagControls& controls);
    // The base's controls, then the tag column, its buttons and the Edit menu's tagging items.
    void SetControls(const Controls& controls);
    // `column` counts the tag column: a window's first column is 2.
    void AddColumn(int column, ListField field) override;

    TagQueueClass& tagList() { return *TAGLIST; }
    bool isTagging() const { return VIEWMODE == Mode::Tagging; }
    // Set while TagAll runs: a derived list can skip per-row work then.
    bool taggingAll() const { return TAGGINGALL; }
    QAction* editTaggingOn() const { return EDITTAGGINGON; }
    QAction* editTaggingOff() const { return EDITTAGGINGOFF; }

    // Tags or untags the selected record when tagging; then, with moveNext,
    // selects the next record.
    virtual Level TagItem(bool tag, bool moveNext);
    // Tags every taggable record listed, or empties the tags.
    virtual Level TagAll(bool tag);
    virtual Level StartTagging();
    virtual void DisableTagControls();
    virtual void EnableTagControls();
    // Marks the rows by the tags and drops the tags of records no longer listed.
    virtual Level RefreshTags();

    QVariant cellData(const DisplayRow& row, int listColumn, int role) const override;
    Level TakeNewSelection(int row) override;
    Level SetInitialMode() override;
    Level EndEdit() override;
    Level StartEdit() override;
    bool SetQueueRecord(DisplayRow& row) override;
    void SetRowColours(DisplayRow& row, bool highlight) override;
    bool CheckAccess(int32_t right) override;
    Level TakeAccepted(QObject* control) override;
    Level TakeMouseClick(Click click, int row, int column) override;
    bool TakeAlertKey(QKeyEvent* key, bool focusOnList) override;
    void ResetFormatting() override;
    void BuildRowPopup(QMenu& menu, int column, bool withRecordItems) override;
    Level TakeRowPopup(PopupCommand command, int item, int column) override;
    int ListColumn(int column, bool reverse) const override;

private:
    enum Control {
        TagItemControl,
        UntagItemControl,
        TagAllControl,
        UntagAllControl,
        TaggingOffControl,
        TaggingOnControl
    };

    void setUpTagging();
    void setTagColumnWidth(double factor);
    bool usable(Control c) const;
    void tagRow(int row, bool tag);
    int firstLineOf(int row) const;

    std::unique_ptr<TagQueueClass> TAGLIST;
    bool ALLOWTAGGING = false;
    std::array<QPointer<QAbstractButton>, 6> TAGCONTROLS{};
    QPointer<QAction> EDITTAGGINGON;
    QPointer<QAction> EDITTAGGINGOFF;
    bool TAGGINGALL = false;
    bool m_controlsSet = false;
    bool m_tagFieldsSet = false;
    bool m_taggingSetUp = false;
    // Record buttons the window itself had hidden before tagging hid them all.
    std::array<bool, 5> m_hiddenBefore{};
};

} // namespace zarn
