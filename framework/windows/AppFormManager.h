#pragma once

#include <vector>

#include <QPointer>
#include <QVariant>

class QBoxLayout;
class QPushButton;

#include "dictionary/ThreadContext.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/FieldSnapshot.h"

class QAbstractButton;
class QDialog;

namespace zarn {

class ChangeSet;

// The base of every form for one record (UpdateX). A form runs on the
// context of the window that opens it, as an application-modal dialog:
//
//     ctx.GlobalRequest = Request::Insert;
//     UpdateMatter form(ctx, this);
//     if (form.Run() == Response::Completed) ...
//
// While it runs it holds the busy flag of its context, so no other window
// starts and the opening window refuses to close. OK validates the fields,
// lets the form put its writes into a ChangeSet and writes them in one short
// transaction; a failure (a row changed by another user since it was read,
// a duplicate, a lock) is shown and the form stays open. Cancel writes
// nothing; Cancel, Escape and the window's close button ask first when the
// user changed a field of a form that inserts or changes a record ("Changes
// will be lost!"), and No goes back to the form as it was typed. The
// response is left in ctx.GlobalResponse.
//
// Ctrl+Backspace in a field registered with addHistoryField puts back the
// value it had when the form opened, or the one given by setFieldHistory.
class AppFormManager : public AppWindowManager {
    Q_OBJECT

public:
    AppFormManager(const QString& procedure, ThreadContext& ctx, QWidget* parent = nullptr);
    ~AppFormManager() override;

    Response Run();
    Request request() const { return m_request; }
    // Level::FormRefused when the user's rights refused the request.
    Level level() const { return m_level; }

    // After the entry check, the request needs its bit of the area: insert
    // Create, change Edit, delete Delete; refused with "Access Restricted".
    Level Init() override;

    // OK: completes the form; false when it stays open.
    bool TakeCompleted();
    // Cancel, Escape or the close button: closes the form without writing,
    // after asking when changes would be lost; false when the user kept the
    // form open.
    virtual bool TakeCancelled();
    // Closes the form as cancelled without asking: the form itself ends its
    // run (a refused sign-on, a save that cannot go on).
    void CloseCancelled();

    void setOkButton(QAbstractButton* button);
    void setCancelButton(QAbstractButton* button);
    // Ends `row` (a new one when null) with the right-aligned "&Save", the
    // default button, and "Cancel", which closes as Cancel, and adds the row
    // to `layout`; answers the Save button for the form to connect.
    QPushButton* addSaveCancelRow(QBoxLayout* layout, QPushButton** cancel, QBoxLayout* row = nullptr);

    void addHistoryField(QWidget* field);
    void setFieldHistory(QWidget* field, const QVariant& value);
    // Puts the field's history value back; false for a field not registered.
    bool RestoreField(QWidget* field);

protected:
    // An insert: fill the controls from a new record.
    virtual void PrimeFields() {}
    // Checks before anything is written; a failed status is shown once.
    virtual Status validateFields() { return Status::ok(); }
    // The writes of the request, in order. Nothing added: nothing is written.
    virtual Status collectChanges(ChangeSet& changes) { return Status::ok(); }
    // After COMMIT: the saved records (with their numbers) can be read back.
    virtual void changesSaved(ChangeSet& changes) {}

    // Whether Cancel asks before giving changes up: a form that inserts or
    // changes a record does.
    virtual bool asksBeforeCancel() const;
    // Whether the user changed anything since the form opened: by default,
    // whether an entry, choice or box of the form holds another value than
    // it opened with. A form that keeps work outside its fields (lines of a
    // list) adds that.
    virtual bool fieldsChanged() const;
    // The values the fields hold now count as those the form opened with,
    // for a form that fills its fields after it has opened.
    void markFieldsUnchanged();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HistoryField {
        QPointer<QWidget> field;
        QVariant value;
        bool given = false;
    };

    void captureHistory();
    void finish(Response response);
    HistoryField* historyOf(const QWidget* field);

    Request m_request = Request::None;
    Level m_level = Level::Done;
    QDialog* m_host = nullptr;
    std::vector<HistoryField> m_history;
    FieldSnapshot m_opened;
};

} // namespace zarn
