/*
 * Links authorities to a single matter, identified by its job code. The upper list is a read-only
 * AuthorityTreeList of the master authorities. The lower QListWidget shows the MatterAuthority
 * links for this job. Each row stores the authority's code and web address in item data roles, so
 * later actions need no refetch. Adding, removing, the Documents action and Reset all end by
 * reloading the matter list and calling setButtons, which keeps the buttons in step with both
 * selections. The matter is read in the constructor, but a failed read or a missing matter is only
 * reported, and made fatal, in Init.
 */
#include "matters/research/EditMatterAuthorities.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "dictionary/tables/Authority.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/MatterAuthority.h"
#include "framework/editor/ListWindowTools.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/ThreadManagerClass.h"
#include "matters/research/AuthorityRules.h"
#include "matters/research/OpenLinkedDocument.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// A private control bit of the "Authorities" area for the control that leads into "Letters".
constexpr int32_t kLettersBit = 1 << 12;

// Custom data roles on each matter row: the authority code drives removal and copying, and the
// address drives the open button.
constexpr int kCodeRole = Qt::UserRole + 1;
constexpr int kAddressRole = Qt::UserRole + 2;

// The button is enabled only for a non-blank address, and its tooltip shows the address.
void setOpenButton(QPushButton* b, const QString& address)
{
    b->setEnabled(!address.trimmed().isEmpty());
    b->setToolTip(address);
}

} // namespace

// Every selection change in the master list also updates the add and open buttons.
Level EditMatterAuthorities::MasterList::SelectRow(int row)
{
    const Level l = AuthorityTreeList::SelectRow(row);
    m_window.setButtons();
    return l;
}

EditMatterAuthorities::EditMatterAuthorities(int32_t jobCode)
    : AppWindowManager(QStringLiteral("EditMatterAuthorities")), m_jobCode(jobCode)
{
    // A constructor cannot fail, so the read status and the result are kept for Init to report.
    // Until then the thread id and the label fall back to the job number or an empty name.
    m_matterRead = context().file<Matter>().fetch(m_matter, Matter::CodeKey, {jobCode});
    setThreadId(QStringLiteral("Authorities"), m_matter ? m_matter->ShortName : QString::number(jobCode));
    setSecurityArea(Area::Authorities);
    setHelpTopic(QStringLiteral("matterauthorities"));
    setWindowTitle(QStringLiteral("Matter Authorities"));
    setMinimumSize(300, 150);

    m_matterName = new QLabel(m_matter ? m_matter->ShortName : QString(), this);
    auto* matterLabel = new QLabel(QStringLiteral("Matter"), this);
    matterLabel->setBuddy(m_matterName);

    auto* masterBox = new QGroupBox(QStringLiteral("Master List of Authorities"), this);
    m_masterView = new QTableView(masterBox);
    m_masterView->setAccessibleName(QStringLiteral("Master List of Authorities"));
    m_add = new QPushButton(QStringLiteral("Add to Matter"), masterBox);
    m_openMaster = new QPushButton(QStringLiteral("Open Web Site/File"), masterBox);
    m_editMaster = new QPushButton(QStringLiteral("Edit Master Authorities"), masterBox);
    auto* masterButtons = new QHBoxLayout;
    for (QPushButton* b : {m_add, m_openMaster, m_editMaster})
        masterButtons->addWidget(b);
    masterButtons->addStretch();
    auto* masterLayout = new QVBoxLayout(masterBox);
    masterLayout->addWidget(m_masterView, 1);
    masterLayout->addLayout(masterButtons);

    auto* matterBox = new QGroupBox(QStringLiteral("Authorities for this Matter"), this);
    m_matterList = new QListWidget(matterBox);
    m_matterList->setAccessibleName(QStringLiteral("Authorities for this Matter"));
    m_matterList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_remove = new QPushButton(QStringLiteral("Remove from Matter"), matterBox);
    m_openMatter = new QPushButton(QStringLiteral("Open Web Site/File"), matterBox);
    m_documents = new QPushButton(QStringLiteral("Documents"), matterBox);
    auto* matterButtons = new QHBoxLayout;
    for (QPushButton* b : {m_remove, m_openMatter, m_documents})
        matterButtons->addWidget(b);
    matterButtons->addStretch();
    auto* matterLayout = new QVBoxLayout(matterBox);
    matterLayout->addWidget(m_matterList, 1);
    matterLayout->addLayout(matterButtons);

    m_close = new QPushButton(QStringLiteral("Close"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(matterLabel);
    top->addWidget(m_matterName, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(masterBox, 3);
    layout->addWidget(matterBox, 2);
    layout->addLayout(bottom);

    connect(m_add, &QPushButton::clicked, this, [this] { AddToMatter(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { RemoveFromMatter(); });
    connect(m_editMaster, &QPushButton::clicked, this,
            [] { AppThreadManager().StartProcedureByName(QStringLiteral("EditAuthorities")); });
    connect(m_openMaster, &QPushButton::clicked, this, [this] {
        const QString a = m_master.record<Authority>().WebAddress;
        if (!a.trimmed().isEmpty())
            openLinkedDocument(AppUtility(), a);
    });
    connect(m_openMatter, &QPushButton::clicked, this, [this] {
        const QListWidgetItem* item = m_matterList->currentItem();
        const QString a = item ? item->data(kAddressRole).toString() : QString();
        if (!a.trimmed().isEmpty())
            openLinkedDocument(AppUtility(), a);
    });
    connect(m_documents, &QPushButton::clicked, this, [this] {
        // After the letter generator call, the matter list and the buttons are refreshed.
        startLetterGenerator(QStringLiteral("Matter"), m_jobCode, {}, 0);
        loadMatterList();
        setButtons();
    });
    connect(m_matterList, &QListWidget::currentRowChanged, this, [this] { setButtons(); });
    // The menu appears only over a current row. Its first action copies the authority; any other
    // choice copies the citation.
    connect(m_matterList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!m_matterList->currentItem())
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("Copy Authority"));
        QAction* citation = menu.addAction(QStringLiteral("Copy Citation"));
        QAction* chosen = menu.exec(m_matterList->viewport()->mapToGlobal(at));
        if (chosen)
            copySelected(chosen == citation);
    });
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    resize(860, 600);
    showListRows(this, m_masterView, 10);
}

EditMatterAuthorities::~EditMatterAuthorities() = default;

Level EditMatterAuthorities::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // A failed read and a missing matter are told apart: the first shows the file error, the
    // second names the job code.
    if (!m_matterRead) {
        showFileError(m_matterRead);
        return Level::Failed;
    }
    if (!m_matter) {
        showMessage(QString(), QStringLiteral("Couldn't locate matter ") + QString::number(m_jobCode));
        return Level::Failed;
    }
    // The firm is fetched only to confirm it exists; its record is not used afterwards.
    std::optional<Contact> firm;
    if (Status s = context().file<Contact>().fetch(firm, Contact::CodeKey, {m_matter->FirmCode}); !s) {
        showFileError(s);
        return Level::Failed;
    }
    if (!firm) {
        showMessage(QString(), QStringLiteral("Couldn't locate firm ") + QString::number(m_matter->FirmCode)
                                   + QStringLiteral(" for ") + m_matter->ShortName.trimmed());
        return Level::Failed;
    }
    m_master.InitFile<Authority>(*this, Authority::AuthorityKey, QStringLiteral("AuthorityCode"), false,
                                 QStringLiteral("Comment"));
    m_master.InitView();
    m_master.SetQueueFields();
    // Only the list view is bound, with no menu and no edit controls. This leaves the master list
    // here for browsing and selecting.
    m_master.SetControls({.noMenu = true, .list = m_masterView});
    m_master.addAuthorityColumns();
    m_master.SetHotKeys();
    // The Documents button needs Access in the Letters area, registered under kLettersBit.
    security().AddControl(m_documents, kLettersBit, Area::Letters, Right::Access);
    loadMatterList();
    setButtons();
    return Level::Done;
}

void EditMatterAuthorities::Reset(bool force)
{
    AppWindowManager::Reset(force);
    loadMatterList();
    setButtons();
}

void EditMatterAuthorities::loadMatterList()
{
    // The old row is restored, clamped to the new size. Example: row 4 with three rows left
    // selects row 2, and no selection (-1) becomes row 0.
    const int row = m_matterList->currentRow();
    m_matterList->clear();
    auto& authorities = context().file<Authority>();
    std::vector<MatterAuthority> links;
    if (Status s = context().file<MatterAuthority>().read(links, MatterAuthority::MatterAuthorityKey, {m_jobCode}); !s)
        showFileError(s);
    for (const MatterAuthority& link : links) {
        std::optional<Authority> a;
        // A failed fetch stops the listing at that link, so the links after it are not shown.
        if (Status s = authorities.fetch(a, Authority::AuthorityKey, {link.AuthorityCode}); !s) {
            showFileError(s);
            break;
        }
        // A link whose authority is gone still gets a row with empty text and its code. It can
        // therefore still be removed.
        auto* item = new QListWidgetItem(a ? AuthDesc(*a) : QString(), m_matterList);
        item->setData(kCodeRole, link.AuthorityCode);
        item->setData(kAddressRole, a ? a->WebAddress : QString());
    }
    if (m_matterList->count() > 0)
        m_matterList->setCurrentRow(std::clamp(row, 0, m_matterList->count() - 1));
}

void EditMatterAuthorities::setButtons()
{
    const int row = m_master.selectedRow();
    // selectedRow is 1-based, with 0 meaning nothing is selected, so row n reads rows()[n - 1].
    // Topic headings are excluded, so Add and Open act only on authorities.
    const bool authority =
        row > 0 && row <= int(m_master.rows().size()) && !m_master.rows()[std::size_t(row - 1)].header;
    m_add->setEnabled(authority);
    setOpenButton(m_openMaster, authority ? m_master.record<Authority>().WebAddress : QString());
    const QListWidgetItem* item = m_matterList->currentItem();
    m_remove->setEnabled(m_matterList->count() > 0 && item);
    setOpenButton(m_openMatter, item ? item->data(kAddressRole).toString() : QString());
}

Level EditMatterAuthorities::AddToMatter()
{
    // The button state is the guard, so a keyboard or other call cannot add a heading or an empty
    // selection.
    if (!m_add->isEnabled())
        return Level::Failed;
    MatterAuthority link;
    link.JobCode = m_jobCode;
    link.AuthorityCode = m_master.record<Authority>().AuthorityCode;
    auto& links = context().file<MatterAuthority>();
    std::optional<MatterAuthority> attached;
    // A lookup on the job and authority key blocks a duplicate link before the insert.
    if (Status s = links.fetch(attached, MatterAuthority::MatterAuthorityKey, {link.JobCode, link.AuthorityCode}); !s) {
        showFileError(s);
        return Level::Failed;
    }
    if (attached) {
        showMessage(QStringLiteral("Authority Already Attached"),
                    QStringLiteral("This authority has already been attached to this matter"), Icon::Exclamation);
        return Level::Failed;
    }
    if (const Status s = links.insert(link); !s) {
        showMessage(s.title, s.message, Icon::Exclamation);
        // A second message follows the error, showing the job code and the authority code of the
        // failed link.
        showMessage(QString(),
                    QString::number(link.JobCode) + QStringLiteral(" : ") + QString::number(link.AuthorityCode));
        return Level::Failed;
    }
    loadMatterList();
    // After the reload, the last row of the list is selected.
    m_matterList->setCurrentRow(m_matterList->count() - 1);
    setButtons();
    return Level::Done;
}

Level EditMatterAuthorities::RemoveFromMatter()
{
    const QListWidgetItem* item = m_matterList->currentItem();
    if (!item)
        return Level::Failed;
    auto& links = context().file<MatterAuthority>();
    std::optional<MatterAuthority> link;
    if (Status s = links.fetch(link, MatterAuthority::MatterAuthorityKey, {m_jobCode, item->data(kCodeRole).toInt()});
        !s) {
        showFileError(s);
        return Level::Failed;
    }
    Level result = Level::Failed;
    // If the link has already gone, nothing is removed and the result stays Failed, but the list
    // is still reloaded to match the file.
    if (link) {
        if (const Status s = links.remove(*link); !s)
            showMessage(s.title, s.message, Icon::Exclamation);
        else
            result = Level::Done;
    }
    loadMatterList();
    setButtons();
    return result;
}

void EditMatterAuthorities::copySelected(bool citation)
{
    const QListWidgetItem* item = m_matterList->currentItem();
    if (!item)
        return;
    std::optional<Authority> a;
    // The authority is fetched again by code because the row text is the AuthDesc form, not the
    // raw field. The chosen field is trimmed before it goes to the clipboard.
    if (Status s = context().file<Authority>().fetch(a, Authority::AuthorityKey, {item->data(kCodeRole).toInt()}); !s)
        showFileError(s);
    if (a)
        QApplication::clipboard()->setText((citation ? a->Citation : a->Authority).trimmed());
}

} // namespace zarn
