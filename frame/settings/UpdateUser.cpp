/*
 * Edits one Users record in a dialog. The constructor builds the name and password fields, a
 * Security tab with one checkbox per entry of rightBoxes(), and a Details tab. Init fills the
 * widgets from the record, or from a primed record on insert, and keeps a copy in m_before.
 * takeSave checks the required names. collectChanges rebuilds the record from m_before plus the
 * widget values and queues rights checks and the insert or update. changesSaved reloads the stored
 * row. The constructor must build m_boxes before Init or collectChanges read it.
 */
#include "frame/settings/UpdateUser.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/System.h"
#include "frame/LogonRules.h"
#include "frame/PasswordHash.h"
#include "frame/settings/DecimalSpinBox.h"
#include "frame/settings/PasswordChange.h"
#include "frame/settings/UserRights.h"
#include "platform/Prompt.h"

namespace zarn {

UpdateUser::UpdateUser(ThreadContext& ctx, const Users& record, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateUser"), ctx, parent), m_record(record)
{
    setWindowTitle(QStringLiteral("User"));
    setHelpTopic(QStringLiteral("datafilesecurity"));
    setSecurityArea(Area::Users);

    auto* layout = new QVBoxLayout(this);
    auto* head = new QFormLayout;
    m_userName = addText(this, 40, "UserName");
    head->addRow(QStringLiteral("User &Name"), m_userName);
    m_password = addText(this, kPasswordLength, "USERPASSWORD");
    m_password->setEchoMode(QLineEdit::Password);
    head->addRow(QStringLiteral("&Password"), m_password);
    m_removePassword = new QCheckBox(QStringLiteral("&Remove the password"), this);
    m_removePassword->setObjectName(QStringLiteral("RemovePassword"));
    head->addRow(QString(), m_removePassword);
    // Ticking the box clears any typed password and locks the field; unticking unlocks it with
    // empty text, so a removal never also sends a new password.
    connect(m_removePassword, &QCheckBox::toggled, this, [this](bool remove) {
        if (remove)
            m_password->clear();
        m_password->setEnabled(!remove);
    });
    m_fullName = addText(this, 255, "FullName");
    head->addRow(QStringLiteral("&Full Name"), m_fullName);
    layout->addLayout(head);

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(securityTab(), QStringLiteral("Security"));
    m_tabs->addTab(detailsTab(), QStringLiteral("Details"));
    layout->addWidget(m_tabs, 1);

    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    setHelpButton(help);
    buttons->addWidget(help);
    m_save = addSaveCancelRow(layout, &m_cancel, buttons);
    connect(m_save, &QPushButton::clicked, this, &UpdateUser::takeSave);
}

UpdateUser::~UpdateUser() = default;

QLineEdit* UpdateUser::addText(QWidget* parent, int length, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(length);
    e->setObjectName(QLatin1String(name));
    return e;
}

QWidget* UpdateUser::securityTab()
{
    auto* inner = new QTabWidget;
    const std::vector<RightBox>& all = zarn::rightBoxes();
    // m_boxes is indexed in step with rightBoxes(): checkbox i stands for entry i. LoadUserRights,
    // rightBox and collectChanges all depend on that pairing.
    m_boxes.assign(all.size(), nullptr);
    for (const QString& tab : rightTabs()) {
        auto* page = new QWidget(inner);
        auto* grid = new QGridLayout(page);
        QGroupBox* group = nullptr;
        QVBoxLayout* groupLayout = nullptr;
        int groups = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const RightBox& b = all[i];
            if (b.tab != tab)
                continue;
            // A new group box starts whenever the group title changes between consecutive entries
            // of this tab. Entries of one group must therefore be adjacent, or the group appears
            // twice.
            if (!group || group->title() != b.group) {
                group = new QGroupBox(b.group, page);
                groupLayout = new QVBoxLayout(group);
                // Groups fill three columns per row. For example, the fifth group (groups == 4)
                // goes to row 1, column 1.
                grid->addWidget(group, groups / 3, groups % 3, Qt::AlignTop);
                ++groups;
            }
            auto* box = new QCheckBox(b.caption, group);
            box->setAccessibleName(b.group + QLatin1Char(' ') + b.caption);
            groupLayout->addWidget(box);
            m_boxes[i] = box;
        }
        // An empty stretching row under the last group keeps the groups packed at the top of the
        // page.
        grid->setRowStretch(grid->rowCount(), 1);
        inner->addTab(page, tab);
    }
    return inner;
}

QWidget* UpdateUser::detailsTab()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    m_userId = addText(page, 5, "USERID");
    form->addRow(QStringLiteral("User &Id"), m_userId);
    m_position = addText(page, 100, "Position");
    form->addRow(QStringLiteral("P&osition"), m_position);
    m_comment = new QPlainTextEdit(page);
    m_comment->setObjectName(QStringLiteral("Comment"));
    form->addRow(QStringLiteral("&Comment"), m_comment);
    m_phone1 = addText(page, 20, "Phone1");
    form->addRow(QStringLiteral("Phone &1"), m_phone1);
    m_phone2 = addText(page, 20, "PHONE2");
    form->addRow(QStringLiteral("Phone &2"), m_phone2);
    m_fax1 = addText(page, 20, "FAX1");
    form->addRow(QStringLiteral("Fax 1"), m_fax1);
    m_fax2 = addText(page, 20, "FAX2");
    form->addRow(QStringLiteral("Fax 2"), m_fax2);
    m_mobile = addText(page, 20, "Mobile");
    form->addRow(QStringLiteral("&Mobile"), m_mobile);
    m_email = addText(page, 255, "Email");
    form->addRow(QStringLiteral("&Email"), m_email);
    // Both rates share the same bound, used once negated and once as is, so the spin boxes accept
    // values from -most to most.
    const Decimal most(int64_t(99999999999), 2);
    m_ratePerHour = new DecimalSpinBox(QStringLiteral("n-17.2"), -most, most, page);
    m_ratePerHour->setObjectName(QStringLiteral("RATEPERHOUR"));
    auto* hourPrompt = new QLabel(QStringLiteral("&Hourly Rate"), page);
    hourPrompt->setBuddy(m_ratePerHour);
    form->addRow(hourPrompt, m_ratePerHour);
    m_ratePerDay = new DecimalSpinBox(QStringLiteral("n-17.2"), -most, most, page);
    m_ratePerDay->setObjectName(QStringLiteral("RATEPERDAY"));
    auto* dayPrompt = new QLabel(QStringLiteral("&Daily Rate"), page);
    dayPrompt->setBuddy(m_ratePerDay);
    form->addRow(dayPrompt, m_ratePerDay);
    // These controls are collected so that Init can show or hide both rates with their prompts
    // together.
    m_rateControls = {hourPrompt, m_ratePerHour, dayPrompt, m_ratePerDay};
    return page;
}

// Finds a checkbox by matching tab, group and caption in rightBoxes() order and returns the first
// match. It returns nullptr if nothing matches within the bounds of m_boxes.
QCheckBox* UpdateUser::rightBox(const QString& tab, const QString& group, const QString& caption) const
{
    const std::vector<RightBox>& all = zarn::rightBoxes();
    for (std::size_t i = 0; i < all.size() && i < m_boxes.size(); ++i)
        if (all[i].tab == tab && all[i].group == group && all[i].caption == caption)
            return m_boxes[i];
    return nullptr;
}

Level UpdateUser::Init()
{
    // If the base Init stops short, its level is returned before any widget is touched.
    if (const Level l = AppFormManager::Init(); l != Level::Done)
        return l;
    ThreadContext& ctx = context();
    if (request() == Request::Insert) {
        // A new user starts from the primed record and gets the default rights, not an empty
        // rights value.
        m_record = ctx.file<Users>().prime();
        m_record.ACCESSRIGHTS = newUserRights();
    }
    // m_before is the base that collectChanges builds on and the before-image for the
    // administration check.
    m_before = m_record;

    const Users& r = m_record;
    m_userName->setText(r.UserName);
    m_fullName->setText(r.FullName);
    // The stored password is never shown; the placeholder only signals that one exists.
    m_password->clear();
    m_password->setModified(false);
    if (!r.USERPASSWORD.isEmpty())
        m_password->setPlaceholderText(QStringLiteral("(set; type to replace)"));
    m_removePassword->setChecked(false);
    // Removal is offered only when a password is stored. collectChanges also ignores the box
    // otherwise.
    m_removePassword->setVisible(!r.USERPASSWORD.isEmpty());
    m_userId->setText(r.USERID);
    m_position->setText(r.Position);
    m_comment->setPlainText(r.Comment);
    m_phone1->setText(r.Phone1);
    m_phone2->setText(r.PHONE2);
    m_fax1->setText(r.FAX1);
    m_fax2->setText(r.FAX2);
    m_mobile->setText(r.Mobile);
    m_email->setText(r.Email);
    m_ratePerHour->setValue(r.RATEPERHOUR);
    m_ratePerDay->setValue(r.RATEPERDAY);

    std::optional<System> practice;
    // A failed read is reported but the form still opens. With no System row, the rate controls
    // stay hidden.
    if (Status s = ctx.file<System>().readFirst(practice, System::BarristerKey); !s)
        showFileError(s);
    const bool severalFeeEarners = practice && practice->MULTIFEEEARNER != 0;
    for (QWidget* w : m_rateControls)
        w->setVisible(severalFeeEarners);

    const bool view = request() == Request::View;
    // Save stays enabled in view mode; takeSave turns it into a cancel.
    m_save->setEnabled(true);
    m_tabs->setEnabled(!view);
    for (QLineEdit* e : {m_userName, m_password, m_fullName})
        e->setReadOnly(view);
    m_removePassword->setEnabled(!view);
    LoadUserRights();
    return Level::Done;
}

void UpdateUser::LoadUserRights()
{
    // The loop stops at the shorter of the two lists, so boxes beyond the decoded rights keep
    // their previous tick.
    const std::vector<bool> ticked = zarn::LoadUserRights(m_record.ACCESSRIGHTS);
    for (std::size_t i = 0; i < m_boxes.size() && i < ticked.size(); ++i)
        m_boxes[i]->setChecked(ticked[i]);
}

void UpdateUser::takeSave()
{
    if (request() == Request::View) {
        TakeCancelled();
        return;
    }
    // A whitespace-only name is rejected here, but collectChanges stores the text untrimmed.
    if (m_userName->text().trimmed().isEmpty()) {
        showMessage(QStringLiteral("Username"), QStringLiteral("You must enter a user name for the user"),
                    Icon::Information);
        m_userName->setFocus();
        return;
    }
    if (m_fullName->text().trimmed().isEmpty()) {
        showMessage(QStringLiteral("Full Name"), QStringLiteral("You must enter a the full name for the user"),
                    Icon::Information);
        m_fullName->setFocus();
        return;
    }
    TakeCompleted();
}

Status UpdateUser::collectChanges(ChangeSet& changes)
{
    // Starting from m_before keeps every field that has no widget on the form.
    Users r = m_before;
    r.UserName = m_userName->text();
    r.FullName = m_fullName->text();
    r.USERID = m_userId->text();
    r.Position = m_position->text();
    r.Comment = m_comment->toPlainText();
    r.Phone1 = m_phone1->text();
    r.PHONE2 = m_phone2->text();
    r.FAX1 = m_fax1->text();
    r.FAX2 = m_fax2->text();
    r.Mobile = m_mobile->text();
    r.Email = m_email->text();
    r.RATEPERHOUR = m_ratePerHour->value();
    r.RATEPERDAY = m_ratePerDay->value();
    std::vector<bool> ticked;
    for (QCheckBox* b : m_boxes)
        ticked.push_back(b->isChecked());
    // The current stored rights value goes in together with the ticks.
    r.ACCESSRIGHTS = SaveUserRights(r.ACCESSRIGHTS, ticked);

    // Only what is typed replaces the password; an entry that ends empty
    // keeps it, and removing it is the box's act.
    const bool insert = request() == Request::Insert;
    // For example, with no stored password a ticked box is ignored, and an empty entry leaves the
    // record unchanged.
    const bool remove = !m_before.USERPASSWORD.isEmpty() && m_removePassword->isChecked();
    if (remove || !m_password->text().isEmpty()) {
        std::optional<Users> withPassword = withNewPassword(r, remove ? QString() : m_password->text());
        // A failed password update ends collection before anything is queued.
        if (!withPassword)
            return Status::fail(Status::Code::Invalid, QStringLiteral("User"),
                                QStringLiteral("The password could not be stored."));
        r = *withPassword;
    }

    // Managing users trusts the saver's rights as stored now, not as read at
    // sign-on: another station may have taken them since.
    const int32_t needed = Right::Access | (insert ? Right::Create : Right::Edit);
    changes.require([needed](ThreadContext& ctx) { return CheckUsersRightsStillHeld(ctx, needed); });
    if (!insert) {
        // Nobody may take away the last right to maintain the users, judged
        // inside the save's transaction on the rows as they are then.
        changes.require(
            [before = m_before, r](ThreadContext& ctx) { return CheckUserAdministrationKept(ctx, before, r); });
        m_ref = changes.update(r);
    } else {
        m_ref = changes.insert(r);
    }
    // m_record holds the unsaved version until changesSaved replaces it with the row as stored.
    m_record = r;
    return Status::ok();
}

void UpdateUser::changesSaved(ChangeSet& changes)
{
    // m_ref, set by insert or update, fetches the saved row. Resetting m_before makes a further
    // save start from it.
    m_record = changes.record<Users>(m_ref);
    m_before = m_record;
    m_password->setModified(false);
    m_removePassword->setChecked(false);
}

} // namespace zarn
