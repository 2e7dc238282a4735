/*
 * Lists the Users file by UserKey and lets the user add, change and delete users. Adds and changes
 * go through the UpdateUser form. A delete passes through several steps in order: MayDelete checks
 * the signed-on user and the rule on user administration; DeleteQuestion counts the user's diary
 * and keeps the counts in m_asked; DeleteRecord queues checks on pendingChanges that must still
 * hold when the delete is written, and remembers the signed-on user if that is the one deleted;
 * CommitTransaction hands that user on once the commit succeeds.
 */
#include "frame/settings/EditUsers.h"

#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "dictionary/JoinedRead.h"
#include "dictionary/tables/Users.h"
#include "frame/LogonRules.h"
#include "frame/settings/UpdateUser.h"
#include "framework/windows/SignedOnUser.h"
#include "platform/Prompt.h"

namespace zarn {

Level EditUsers::List::CallEditProcedure(Request request)
{
    // The request is put on the context before the form is built on it.
    context().GlobalRequest = request;
    UpdateUser form(context(), record<Users>(), &m_window);
    if (form.Run() != Response::Completed)
        return Level::Failed;
    // The saved record replaces the list's record and is passed to TakeSavedOwnUser, whichever
    // user it is.
    record<Users>() = form.record();
    TakeSavedOwnUser(form.record());
    return Level::Done;
}

QString EditUsers::List::GetRowText()
{
    // The row in hand wins over the current row; any row outside 1 to rowCount gives an empty
    // text.
    const int row = m_rowInHand > 0 ? m_rowInHand : currentRow();
    if (row < 1 || row > rowCount())
        return {};
    return cellText(rowAt(row), ListColumn(1, false));
}

namespace {

// The appointments of the user and the exceptions of their series, which go
// with the user.
Status countDiary(ThreadContext& ctx, int32_t user, int64_t& appointments, int64_t& exceptions)
{
    // Two counts in turn: if the first query fails, its status is returned and the exceptions are
    // never counted.
    JoinedRead a(ctx, u"SELECT COUNT(*) FROM {Appointment a} WHERE {a.USERCODE} = ?1");
    a.bind(1, user);
    // No result row counts as 0; the status is checked afterwards, so a failed query still returns
    // through the check below.
    appointments = a.next() ? a.integer(0) : 0;
    if (!a.status())
        return a.status();
    // Exceptions are reached through the user's appointments, so a user with no appointments
    // always counts no exceptions.
    JoinedRead e(ctx, u"SELECT COUNT(*) FROM {AptmntExc e} JOIN {Appointment a} ON {a.AppointmentId} = "
                      u"{e.APPOINTMENTID} WHERE {a.USERCODE} = ?1");
    e.bind(1, user);
    exceptions = e.next() ? e.integer(0) : 0;
    return e.status();
}

} // namespace

QString EditUsers::List::DeleteQuestion()
{
    // Cleared first, so a failed count leaves no stale counts for DeleteRecord to check.
    m_asked.reset();
    Diary d{.user = record<Users>().USERCODE};
    // A failed count still asks the question, with the error in it; if the user agrees,
    // DeleteRecord queues no diary check, because m_asked is empty.
    if (Status s = countDiary(context(), d.user, d.appointments, d.exceptions); !s)
        return QStringLiteral("The user's appointments could not be counted (%1), and they go with the user.|"
                              "Are you sure you want to delete this user?")
            .arg(s.message);
    m_asked = d;
    const QString own = IsSignedOnUser(record<Users>())
                            ? QStringLiteral("This is the user you are signed on as: this station is signed off "
                                             "once the user is deleted.|")
                            : QString();
    // Zero appointments implies zero exceptions (see countDiary), so the base question is enough.
    if (d.appointments == 0)
        return own + EditListClass::DeleteQuestion();
    // The default locale formats the counts, for example 1234 as "1,234" under an English locale.
    const QLocale locale;
    return own
           + QStringLiteral("The user's %1 appointment(s) and %2 exception(s) of their recurring appointments are "
                            "deleted with the user.|Are you sure you want to delete this user and that diary?")
                 .arg(locale.toString(d.appointments), locale.toString(d.exceptions));
}

bool EditUsers::List::MayDelete()
{
    // The signed-on user's confirmation comes first; refusing it stops the delete before the rule
    // on user administration is checked.
    if (!ConfirmSignedOnUser(context()))
        return false;
    // Judged again inside the delete's transaction, on the rows as they are then.
    if (Status s = CheckUserAdministrationKept(context(), record<Users>(), std::nullopt); !s) {
        showMessage(s.title, s.message, Icon::Exclamation);
        return false;
    }
    return true;
}

Level EditUsers::List::DeleteRecord()
{
    // Each requirement takes the context it runs on and returns a Status; a failing one returns
    // that Status instead of Status::ok().
    pendingChanges().require(
        [](ThreadContext& ctx) { return CheckUsersRightsStillHeld(ctx, Right::Access | Right::Delete); });
    // The user is captured by value, so later changes to the list's record don't affect the check.
    pendingChanges().require([before = record<Users>()](ThreadContext& ctx) {
        return CheckUserAdministrationKept(ctx, before, std::nullopt);
    });
    // The diary the question counted, and not one another station added to since.
    if (m_asked && m_asked->user == record<Users>().USERCODE)
        pendingChanges().require([asked = *m_asked](ThreadContext& ctx) {
            Diary now{.user = asked.user};
            if (Status s = countDiary(ctx, now.user, now.appointments, now.exceptions); !s)
                return s;
            // The defaulted == compares user and both counts: asked 3 appointments and 1 exception
            // but now 4 and 1 gives a Changed failure.
            if (now == asked)
                return Status::ok();
            return Status::fail(Status::Code::Changed, QStringLiteral("Delete User"),
                                QStringLiteral("The user's diary changed at another station since you were asked.|"
                                               "Delete the user again to see what goes with the user now."));
        });
    // Both optionals are cleared before the base delete, so nothing from this delete carries into
    // the next.
    m_asked.reset();
    m_deletingOwn.reset();
    if (EditListClass::DeleteRecord() != Level::Done)
        return Level::Failed;
    // The own-user marker is set only after the base delete reports Done.
    if (IsSignedOnUser(record<Users>()))
        m_deletingOwn = record<Users>();
    return Level::Done;
}

Level EditUsers::List::CommitTransaction()
{
    // exchange clears the marker whatever the commit returns, so a failed commit never hands this
    // user to a later one.
    const std::optional<Users> own = std::exchange(m_deletingOwn, std::nullopt);
    const Level committed = EditListClass::CommitTransaction();
    // The signed-on user is handed on only after a successful commit, since the delete is not
    // written before that.
    if (committed == Level::Done && own)
        TakeDeletedOwnUser(*own);
    return committed;
}

EditUsers::EditUsers() : AppWindowManager(QStringLiteral("EditUsers"))
{
    setThreadId(QStringLiteral("Users"));
    // The window sits under the Users area, whose rights the buttons are tied to in Init.
    setSecurityArea(Area::Users);
    setHelpTopic(QStringLiteral("datafilesecurity"));
    setWindowTitle(QStringLiteral("Users"));

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Users"), this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    layout->addWidget(heading);
    auto* tabs = new QTabWidget(this);
    // The table is the only page of the tab widget.
    m_view = new QTableView(tabs);
    m_view->setAccessibleName(QStringLiteral("Users"));
    tabs->addTab(m_view, QStringLiteral("Users"));
    layout->addWidget(tabs, 1);

    auto* buttons = new QHBoxLayout;
    m_insert = new QPushButton(QStringLiteral("&New User"), this);
    m_change = new QPushButton(QStringLiteral("&Edit User"), this);
    m_delete = new QPushButton(QStringLiteral("&Delete User"), this);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    setHelpButton(help);
    for (QPushButton* b : {m_insert, m_change, m_delete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    resize(760, 380);
}

EditUsers::~EditUsers() = default;

Level EditUsers::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // The list reads the Users file in UserKey order, with USERCODE as its unique field.
    m_list.InitFile<Users>(*this, Users::UserKey, QStringLiteral("USERCODE"), true);
    m_list.SetQueueFields();
    m_list.SetControls({.insert = m_insert, .change = m_change, .remove = m_delete, .list = m_view});
    // Column 1, the user name, is the text GetRowText quotes in the delete question.
    m_list.AddColumn(1, {.FIELDNAME = "USR:UserName",
                         .FIELDDESC = "User Name",
                         .PICTURESTR = "@s40",
                         .field = "UserName",
                         .width = 20});
    m_list.AddColumn(2, {.FIELDNAME = "USR:FullName",
                         .FIELDDESC = "Full Name",
                         .PICTURESTR = "@s255",
                         .field = "FullName",
                         .width = 36});
    m_list.AddColumn(3, {.FIELDNAME = "USR:Comment",
                         .FIELDDESC = "Comment",
                         .PICTURESTR = "@s255",
                         .field = "Comment",
                         .width = 48});
    m_list.AddColumn(4, {.FIELDNAME = "USR:Position",
                         .FIELDDESC = "Position",
                         .PICTURESTR = "@s100",
                         .field = "Position",
                         .width = 24});
    m_list.AddColumn(
        5, {.FIELDNAME = "USR:Phone1", .FIELDDESC = "Phone 1", .PICTURESTR = "@s20", .field = "Phone1", .width = 12});
    m_list.AddColumn(
        6, {.FIELDNAME = "USR:Mobile", .FIELDDESC = "Mobile", .PICTURESTR = "@s20", .field = "Mobile", .width = 12});
    m_list.AddColumn(
        7, {.FIELDNAME = "USR:Email", .FIELDDESC = "Email", .PICTURESTR = "@s255", .field = "Email", .width = 30});
    m_list.AddLogoutFile(&Users::table());
    m_list.SetHotKeys();
    // Each button follows its right in the Users area.
    security().AddControl(m_insert, Right::Create);
    security().AddControl(m_change, Right::Edit);
    security().AddControl(m_delete, Right::Delete);
    return Level::Done;
}

} // namespace zarn
