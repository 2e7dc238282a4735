#include "framework/windows/AppFormManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "dictionary/ChangeSet.h"
#include "dictionary/WriteTransaction.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppErrorClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/SignedOnUser.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The value a field edits: the widget's user property (text, checked,
// value, date, current text ...).
QMetaProperty userProperty(const QWidget* w)
{
    return w->metaObject()->userProperty();
}

// The dialog a form runs in: Escape and the window's close button cancel as
// the form's Cancel does, so they ask the same question.
class FormHost final : public QDialog {
public:
    FormHost(AppFormManager& form, QWidget* parent) : QDialog(parent), m_form(form) {}
    void reject() override { m_form.TakeCancelled(); }

private:
    AppFormManager& m_form;
};

int32_t rightOf(Request r)
{
    switch (r) {
    case Request::Insert: return Right::Create;
    case Request::Change: return Right::Edit;
    case Request::Delete: return Right::Delete;
    default: return 0;
    }
}

} // namespace

AppFormManager::AppFormManager(const QString& procedure, ThreadContext& ctx, QWidget* parent)
    : AppWindowManager(procedure, ctx, parent)
{}

AppFormManager::~AppFormManager() = default;

Level AppFormManager::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    const int32_t needed = rightOf(m_request);
    if (security().isInitialised() && needed != 0 && (security().allowed() & needed) == 0) {
        GlobalSecurity().AccessDenied();
        return Level::FormRefused;
    }
    return Level::Done;
}

Response AppFormManager::Run()
{
    ThreadContext& ctx = context();
    m_request = ctx.GlobalRequest;
    ctx.GlobalResponse = Response::Cancelled;

    ThreadManagerClass& tm = AppThreadManager();
    tm.SetModal(ctx, true);

    m_level = Init();
    if (m_level != Level::Done) {
        Kill();
        tm.SetModal(ctx, false);
        return ctx.GlobalResponse;
    }
    if (m_request == Request::Insert)
        PrimeFields();
    // Moving into the dialog below forgets the control the form chose to
    // start on; it is given back once the dialog is up, or the dialog would
    // start on its first control and the user's first keys go there.
    QPointer<QWidget> start = focusWidget();

    // The form lives in a dialog of its own for the length of the run and
    // goes back to its parent afterwards, so whoever owns it still does.
    QWidget* owner = parentWidget();
    QWidget* hostParent = owner ? owner->window() : QApplication::activeWindow();
    FormHost host(*this, hostParent);
    host.setWindowTitle(windowTitle());
    host.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
    m_host = &host;

    Open();
    captureHistory();
    markFieldsUnchanged();
    show();
    windowOpened();
    if (start && isAncestorOf(start))
        start->setFocus(Qt::OtherFocusReason);
    const int result = host.exec();

    saveGeometrySettings();
    Kill();
    m_host = nullptr;
    layout->removeWidget(this);
    hide();
    setParent(owner);
    tm.SetModal(ctx, false);

    ctx.GlobalResponse = result == QDialog::Accepted ? Response::Completed : Response::Cancelled;
    return ctx.GlobalResponse;
}

bool AppFormManager::TakeCompleted()
{
    if (m_request == Request::View) {
        finish(Response::Completed);
        return true;
    }
    const auto report = [this](const Status& s) {
        // A refusal told otherwise (or asked about again) carries no words.
        if (s.title.isEmpty() && s.message.isEmpty())
            return;
        showMessage(s.title.isEmpty() ? windowTitle() : s.title, s.message, Icon::Exclamation);
    };
    if (Status s = validateFields(); !s) {
        report(s);
        return false;
    }
    ChangeSet changes;
    if (Status s = collectChanges(changes); !s) {
        report(s);
        return false;
    }
    if (!changes.isEmpty()) {
        Status s;
        {
            // The save may wait for another station's write: the busy
            // cursor shows it, until before any message.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The transaction lasts only as long as the writes; leaving this
            // block without commit rolls them back.
            WriteTransaction tx(context());
            s = tx.status();
            // Another station may have deleted the user since the form opened.
            if (IsSignedOnRefusal(s))
                s = Status::fail(Status::Code::Restricted, windowTitle(),
                                 s.message + QStringLiteral("|The form keeps what you typed until you close it."));
            if (s)
                s = changes.apply(tx);
            if (s)
                s = tx.commit();
            QApplication::restoreOverrideCursor();
        }
        if (!s) {
            report(s);
            return false;
        }
    }
    changesSaved(changes);
    finish(Response::Completed);
    return true;
}

bool AppFormManager::TakeCancelled()
{
    if (m_host && asksBeforeCancel() && fieldsChanged()) {
        const QPointer<QWidget> typing = QApplication::focusWidget();
        if (GlobalErrors().Throw(AppErrorClass::kChangesLost) != Button::Yes) {
            // The user goes on typing where they were.
            if (typing && typing->window() == m_host) {
                m_host->activateWindow();
                typing->setFocus(Qt::OtherFocusReason);
            }
            return false;
        }
    }
    finish(Response::Cancelled);
    return true;
}

void AppFormManager::CloseCancelled()
{
    finish(Response::Cancelled);
}

bool AppFormManager::asksBeforeCancel() const
{
    return m_request == Request::Insert || m_request == Request::Change;
}

void AppFormManager::markFieldsUnchanged()
{
    m_opened.take(this);
}

bool AppFormManager::fieldsChanged() const
{
    return m_opened.changed();
}

void AppFormManager::finish(Response response)
{
    context().GlobalResponse = response;
    if (!m_host)
        return;
    // done() rather than reject(), which the host turns into the question.
    m_host->done(response == Response::Completed ? QDialog::Accepted : QDialog::Rejected);
}

void AppFormManager::setOkButton(QAbstractButton* button)
{
    if (!button)
        return;
    if (auto* push = qobject_cast<QPushButton*>(button))
        push->setDefault(true);
    connect(button, &QAbstractButton::clicked, this, [this] { TakeCompleted(); });
}

void AppFormManager::setCancelButton(QAbstractButton* button)
{
    if (button)
        connect(button, &QAbstractButton::clicked, this, [this] { TakeCancelled(); });
}

QPushButton* AppFormManager::addSaveCancelRow(QBoxLayout* layout, QPushButton** cancel, QBoxLayout* row)
{
    if (!row)
        row = new QHBoxLayout;
    row->addStretch();
    auto* save = new QPushButton(QStringLiteral("&Save"), this);
    save->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    row->addWidget(save);
    row->addWidget(cancelButton);
    layout->addLayout(row);
    setCancelButton(cancelButton);
    if (cancel)
        *cancel = cancelButton;
    return save;
}

void AppFormManager::addHistoryField(QWidget* field)
{
    if (!field || historyOf(field))
        return;
    m_history.push_back({field, {}, false});
    field->installEventFilter(this);
}

void AppFormManager::setFieldHistory(QWidget* field, const QVariant& value)
{
    addHistoryField(field);
    if (HistoryField* h = historyOf(field)) {
        h->value = value;
        h->given = true;
    }
}

bool AppFormManager::RestoreField(QWidget* field)
{
    HistoryField* h = historyOf(field);
    if (!h || !h->field)
        return false;
    const QMetaProperty p = userProperty(field);
    return p.isValid() && p.write(field, h->value);
}

void AppFormManager::captureHistory()
{
    for (HistoryField& h : m_history) {
        if (!h.field || h.given)
            continue;
        const QMetaProperty p = userProperty(h.field);
        if (p.isValid())
            h.value = p.read(h.field);
    }
}

AppFormManager::HistoryField* AppFormManager::historyOf(const QWidget* field)
{
    for (HistoryField& h : m_history)
        if (h.field == field)
            return &h;
    return nullptr;
}

bool AppFormManager::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::ControlModifier) {
            if (auto* field = qobject_cast<QWidget*>(watched); field && RestoreField(field))
                return true;
        }
    }
    return AppWindowManager::eventFilter(watched, event);
}

} // namespace zarn
