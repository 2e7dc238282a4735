/*
 * Builds the master authorities window, with an Authorities tab and a Topics tab, and links each
 * tab's edit list to its widgets. Each list's overrides move data between the current record and
 * the form: FetchRecord and PrimeRecord push the record into the widgets, takeEditFields pulls the
 * widgets back into it, and ValidateEdit runs the shared save rules and moves focus to the field
 * at fault. The two topic combo boxes are shared state that loadTopics rebuilds from the Topic
 * file. It runs in Init, whenever the authority list filters, and after every topic write. That
 * last reload is queued to the event loop, and the authority list is then reset so its grouping
 * follows the changed tree.
 */
#include "matters/research/EditAuthorities.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "framework/editor/LongTextEntry.h"
#include "framework/editor/UpdateAdditionalText.h"
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "dictionary/tables/Authority.h"
#include "dictionary/tables/Topic.h"
#include "framework/editor/ListWindowTools.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "matters/research/AuthorityRules.h"
#include "matters/research/OpenLinkedDocument.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Code 0 clears the selection (index -1). A code that is not in the list also gives -1 from
// findData, so a deleted topic leaves the box empty instead of pointing at another entry.
void chooseCode(QComboBox* box, int32_t code)
{
    box->setCurrentIndex(code == 0 ? -1 : box->findData(code));
}

// Undoes chooseCode: an empty selection reads back as 0. Any record saved with nothing chosen
// therefore gets code 0.
int32_t chosenCode(const QComboBox* box)
{
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

// A SaveCheck names a field, but each form has only some of them. Callers pass nullptr for a field
// their form lacks, and then focus stays where it is.
void focusOn(const SaveCheck& c, QWidget* name, QWidget* citation, QWidget* topic, QWidget* parent)
{
    QWidget* w = nullptr;
    switch (c.focus) {
    case SaveCheck::Focus::Name: w = name; break;
    case SaveCheck::Focus::Citation: w = citation; break;
    case SaveCheck::Focus::Topic: w = topic; break;
    case SaveCheck::Focus::Parent: w = parent; break;
    case SaveCheck::Focus::None: break;
    }
    if (w)
        w->setFocus();
}

} // namespace

// --- the authority list ---------------------------------------------------------

Level EditAuthorities::AuthorityList::Insert(bool duplicate)
{
    // The selector holds every topic read by loadTopics. An empty selector means the Topic file
    // has no rows, and an authority could not be given a topic.
    if (m_window.m_topicSelector->count() == 0) {
        showMessage(QStringLiteral("Topic"),
                    QStringLiteral("Before you can add an authority you must enter the topic for it to belong to.|"
                                   "Access to Topics is found on the View menu"),
                    Icon::Exclamation);
        return Level::Failed;
    }
    // Focus goes to the topic selector only when the base insert actually started a new record.
    const Level l = EditListClass::Insert(duplicate);
    if (l == Level::Done)
        m_window.m_topicSelector->setFocus();
    return l;
}

// Once the base has primed the new or duplicated record, its values are copied into the form so
// the user starts from them.
Level EditAuthorities::AuthorityList::PrimeRecord(bool duplicate)
{
    if (EditListClass::PrimeRecord(duplicate) != Level::Done)
        return Level::Failed;
    m_window.showAuthority();
    return Level::Done;
}

// The form is refreshed only when no edit is in progress. Otherwise a fetch, for example from
// moving the list selection, would overwrite what the user has typed.
Level EditAuthorities::AuthorityList::FetchRecord(int32_t recordId, int32_t subId)
{
    const Level l = EditListClass::FetchRecord(recordId, subId);
    if (l == Level::Done && !isEditing())
        m_window.showAuthority();
    return l;
}

void EditAuthorities::AuthorityList::takeEditFields()
{
    // Writes the form into the record buffer before validation and saving. The topic becomes 0
    // when the selector is empty.
    Authority& a = record<Authority>();
    a.TopicCode = chosenCode(m_window.m_topicSelector);
    a.Authority = m_window.m_authority->text();
    a.Citation = m_window.m_citation->text();
    a.Reference = m_window.m_reference->toPlainText();
    a.Comment = m_window.m_comment->toPlainText();
    a.WebAddress = m_window.m_webAddress->text();
}

Level EditAuthorities::AuthorityList::ValidateEdit()
{
    // The title falls back to "Authority" when the rule gives none. Focus goes to the field the
    // rule names. Parent has no widget on this form.
    const SaveCheck c = checkAuthoritySave(context(), record<Authority>());
    if (c.ok())
        return Level::Done;
    showMessage(c.title.isEmpty() ? QStringLiteral("Authority") : c.title, c.message, Icon::Exclamation);
    EditAuthorities& w = m_window;
    focusOn(c, w.m_authority, w.m_citation, w.m_topicSelector, nullptr);
    return Level::Failed;
}

Level EditAuthorities::AuthorityList::ApplyFilter()
{
    // The topic boxes are reloaded before the base rebuilds the tree. This keeps the selector in
    // step with the topics that group the rows.
    m_window.loadTopics();
    return AuthorityTreeList::ApplyFilter();
}

QString EditAuthorities::AuthorityList::GetRowText()
{
    return record<Authority>().Authority;
}

// --- the topic list ---------------------------------------------------------------

Level EditAuthorities::TopicList::PrimeRecord(bool duplicate)
{
    if (EditListClass::PrimeRecord(duplicate) != Level::Done)
        return Level::Failed;
    // The name is blanked for both new and duplicated topics, so a duplicate never reaches
    // validation carrying its source's name.
    record<Topic>().TopicName.clear();
    m_window.showTopic();
    m_window.m_topicName->setFocus();
    return Level::Done;
}

Level EditAuthorities::TopicList::FetchRecord(int32_t recordId, int32_t subId)
{
    const Level l = EditListClass::FetchRecord(recordId, subId);
    if (l == Level::Done && !isEditing())
        m_window.showTopic();
    return l;
}

void EditAuthorities::TopicList::takeEditFields()
{
    Topic& t = record<Topic>();
    t.TopicName = m_window.m_topicName->text();
    t.PARENTCODE = chosenCode(m_window.m_parent);
}

Level EditAuthorities::TopicList::ValidateEdit()
{
    // The head/sub combo stores 1 for "is a head topic". This flag, not PARENTCODE, tells the save
    // rules which kind of topic the user meant.
    const bool head = m_window.m_baseTopic->currentData().toInt() == 1;
    const SaveCheck c = checkTopicSave(context(), record<Topic>(), head);
    if (c.ok())
        return Level::Done;
    showMessage(c.title.isEmpty() ? QStringLiteral("Topic") : c.title, c.message, Icon::Exclamation);
    EditAuthorities& w = m_window;
    focusOn(c, w.m_topicName, nullptr, nullptr, w.m_parent);
    return Level::Failed;
}

// QueuedConnection defers the reload until control returns to the event loop, after this write
// call has finished. The lambda then rebuilds both selectors and resets the authority list so its
// headings follow the new tree.
Level EditAuthorities::TopicList::AfterWrite(WriteCode)
{
    // After the commit: the selectors and the grouping follow the new tree.
    QMetaObject::invokeMethod(
        &m_window,
        [w = &m_window] {
            w->loadTopics();
            w->m_authorities.Reset(true);
        },
        Qt::QueuedConnection);
    return Level::Done;
}

QString EditAuthorities::TopicList::GetRowText()
{
    return record<Topic>().TopicName;
}

// --- the window -----------------------------------------------------------------------

EditAuthorities::EditAuthorities() : AppWindowManager(QStringLiteral("EditAuthorities"))
{
    // The thread id is the name that identifies this window among the open windows.
    setThreadId(QStringLiteral("Authorities - Master List"));
    setSecurityArea(Area::Authorities);
    setHelpTopic(QStringLiteral("authorities"));
    setWindowTitle(QStringLiteral("Authorities"));
    setMinimumSize(300, 200);

    m_tabs = new QTabWidget(this);
    auto* authorityTab = new QWidget(m_tabs);
    m_authorityView = new QTableView(authorityTab);
    m_authorityView->setAccessibleName(QStringLiteral("Authorities"));
    m_newAuthority = new QPushButton(QStringLiteral("New Authority"), authorityTab);
    m_editAuthority = new QPushButton(QStringLiteral("Edit Authority"), authorityTab);
    m_deleteAuthority = new QPushButton(QStringLiteral("Delete Authority"), authorityTab);
    m_openWeb = new QPushButton(QStringLiteral("Open Web Site/File"), authorityTab);
    m_saveAuthority = new QPushButton(QStringLiteral("Save"), authorityTab);
    m_cancelAuthority = new QPushButton(QStringLiteral("Cancel"), authorityTab);
    m_authorityGroup = new QWidget(authorityTab);
    m_topicSelector = new QComboBox(m_authorityGroup);
    m_authority = new QLineEdit(m_authorityGroup);
    m_authority->setMaxLength(255);
    m_citation = new QLineEdit(m_authorityGroup);
    m_citation->setMaxLength(255);
    m_reference = new QPlainTextEdit(m_authorityGroup);
    m_reference->setTabChangesFocus(true);
    m_comment = new QPlainTextEdit(m_authorityGroup);
    m_comment->setTabChangesFocus(true);
    // Each text box gets room for three lines plus its frame. Example: a line spacing of 16 and a
    // frame width of 1 give 3*16 + 2*1 + 8 = 58 pixels.
    for (QPlainTextEdit* e : {m_reference, m_comment})
        e->setFixedHeight(3 * e->fontMetrics().lineSpacing() + 2 * e->frameWidth() + 8);
    m_webAddress = new QLineEdit(m_authorityGroup);
    m_webAddress->setMaxLength(1024);
    auto* authorityForm = new QFormLayout(m_authorityGroup);
    authorityForm->addRow(QStringLiteral("&Topic"), m_topicSelector);
    authorityForm->addRow(QStringLiteral("&Authority"), m_authority);
    authorityForm->addRow(QStringLiteral("&Citation"), m_citation);
    authorityForm->addRow(QStringLiteral("&Reference"), m_reference);
    auto* commentRow = new QHBoxLayout;
    commentRow->addWidget(m_comment, 1);
    m_editComment = new QPushButton(QStringLiteral("..."), m_authorityGroup);
    m_editComment->setToolTip(QStringLiteral("Edit the comment"));
    commentRow->addWidget(m_editComment, 0, Qt::AlignTop);
    authorityForm->addRow(QStringLiteral("Co&mment"), commentRow);
    // The reference and the comment are edited in the long-text editor.
    LongTextEntry::attach(m_reference, [this](QWidget* from) {
        m_reference->setPlainText(UpdateAdditionalText(context(), 0, QStringLiteral("Authority Reference"),
                                                       m_reference->toPlainText(), 1000, this));
        if (from == m_citation)
            m_reference->setFocus();
        else
            m_citation->setFocus();
    });
    // The "..." button opens the same long-text editor for the comment and replaces the comment
    // with what it returns.
    connect(m_editComment, &QPushButton::clicked, this, [this] {
        m_comment->setPlainText(UpdateAdditionalText(context(), 0, QStringLiteral("Authority Comment"),
                                                     m_comment->toPlainText(), 10000, this));
    });
    // addFileRow adds the web address row together with a tool button, which is kept so
    // folderButton() can hand it out.
    m_folder = addFileRow(authorityForm, QStringLiteral("Authority &Web Site / File"), m_webAddress);
    auto* authorityButtons = new QHBoxLayout;
    for (QPushButton* b :
         {m_newAuthority, m_editAuthority, m_deleteAuthority, m_openWeb, m_saveAuthority, m_cancelAuthority})
        authorityButtons->addWidget(b);
    authorityButtons->addStretch();
    auto* authorityLayout = new QVBoxLayout(authorityTab);
    authorityLayout->addWidget(m_authorityView, 1);
    authorityLayout->addLayout(authorityButtons);
    authorityLayout->addWidget(m_authorityGroup);
    m_tabs->addTab(authorityTab, QStringLiteral("Authorities"));

    auto* topicTab = new QWidget(m_tabs);
    m_topicView = new QTableView(topicTab);
    m_topicView->setAccessibleName(QStringLiteral("Topics"));
    m_topicView->horizontalHeader()->setStretchLastSection(true);
    m_newTopic = new QPushButton(QStringLiteral("New Topic"), topicTab);
    m_editTopic = new QPushButton(QStringLiteral("Edit Topic"), topicTab);
    m_deleteTopic = new QPushButton(QStringLiteral("Delete Topic"), topicTab);
    m_saveTopic = new QPushButton(QStringLiteral("Save"), topicTab);
    m_cancelTopic = new QPushButton(QStringLiteral("Cancel"), topicTab);
    m_topicGroup = new QWidget(topicTab);
    m_topicName = new QLineEdit(m_topicGroup);
    m_topicName->setMaxLength(50);
    m_baseTopic = new QComboBox(m_topicGroup);
    // The item data must match baseTopicChanged, showTopic and TopicList::ValidateEdit. All three
    // read 1 as head and 0 as sub topic.
    m_baseTopic->addItem(QStringLiteral("is a head topic"), 1);
    m_baseTopic->addItem(QStringLiteral("is a sub topic of"), 0);
    m_baseTopic->setAccessibleName(QStringLiteral("Topic level"));
    m_parent = new QComboBox(m_topicGroup);
    m_parent->setAccessibleName(QStringLiteral("Parent topic"));
    auto* topicForm = new QFormLayout(m_topicGroup);
    topicForm->addRow(QStringLiteral("Topic &Name"), m_topicName);
    auto* parentRow = new QHBoxLayout;
    parentRow->addWidget(m_baseTopic);
    parentRow->addWidget(m_parent, 1);
    topicForm->addRow(QString(), parentRow);
    // The text is written with '|' separators, which are turned into real line breaks for the
    // label.
    topicForm->addRow(new QLabel(QStringLiteral("There can be any number of levels in the topic hierachy.|"
                                                "A topic can be a head topic (there must be at least one),|"
                                                "or it can be a sub topic of another topic.|"
                                                "All topic names must be unique.")
                                     .replace(QLatin1Char('|'), QLatin1Char('\n')),
                                 m_topicGroup));
    auto* topicButtons = new QHBoxLayout;
    for (QPushButton* b : {m_newTopic, m_editTopic, m_deleteTopic, m_saveTopic, m_cancelTopic})
        topicButtons->addWidget(b);
    topicButtons->addStretch();
    auto* topicLayout = new QVBoxLayout(topicTab);
    topicLayout->addWidget(m_topicView, 1);
    topicLayout->addLayout(topicButtons);
    topicLayout->addWidget(m_topicGroup);
    m_tabs->addTab(topicTab, QStringLiteral("Topics"));

    m_close = new QPushButton(QStringLiteral("Close"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(bottom);

    // Changing between head and sub topic shows or hides the parent selector.
    connect(m_baseTopic, &QComboBox::currentIndexChanged, this, [this] { baseTopicChanged(); });
    connect(m_openWeb, &QPushButton::clicked, this, [this] { openWebAddress(); });
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    resize(860, 600);
    showListRows(this, m_authorityView, 10);
}

EditAuthorities::~EditAuthorities() = default;

Level EditAuthorities::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // Topics are loaded before InitFile so the selector already holds the codes when the first
    // authority record is shown.
    loadTopics();

    // The header requires addAuthorityColumns after InitFile and SetQueueFields, so the order of
    // these calls matters.
    m_authorities.InitFile<Authority>(*this, Authority::AuthorityKey, QStringLiteral("AuthorityCode"), false,
                                      QStringLiteral("Comment"));
    m_authorities.InitView();
    m_authorities.SetQueueFields();
    m_authorities.SetControls({.insert = m_newAuthority,
                               .change = m_editAuthority,
                               .remove = m_deleteAuthority,
                               .editGroup = m_authorityGroup,
                               .list = m_authorityView,
                               .cancel = m_cancelAuthority,
                               .save = m_saveAuthority});
    m_authorities.addAuthorityColumns();
    m_authorities.AddLogoutFile(&Authority::table());
    m_authorities.SetHotKeys();

    // The topic tab follows the rights of its own area.
    m_topicSecurity.Init(GlobalSecurity(), Area::Topics);
    m_topics.setSecurity(&m_topicSecurity);
    m_topics.InitFile<Topic>(*this, Topic::TopicKey, QStringLiteral("TopicCode"), false);
    // SetHierarchy makes the list a tree ordered by parent then name, linked through PARENTCODE.
    // The column with tree = true draws that nesting.
    m_topics.SetHierarchy(Topic::ParentTopicNameKey, QStringLiteral("PARENTCODE"));
    m_topics.SetQueueFields();
    m_topics.SetControls({.insert = m_newTopic,
                          .change = m_editTopic,
                          .remove = m_deleteTopic,
                          .editGroup = m_topicGroup,
                          .list = m_topicView,
                          .cancel = m_cancelTopic,
                          .save = m_saveTopic});
    m_topics.AddColumn(1, {.FIELDNAME = "TOP:TopicName",
                           .FIELDDESC = "Topic",
                           .PICTURESTR = "@s50",
                           .field = "TopicName",
                           .tree = true,
                           .width = 40});
    m_topics.AddLogoutFile(&Topic::table());
    m_topicSecurity.AddControl(m_newTopic, Right::Create);
    m_topicSecurity.AddControl(m_editTopic, Right::Edit);
    m_topicSecurity.AddControl(m_deleteTopic, Right::Delete);
    m_topicSecurity.ApplySecurity();
    // Stays disabled until showAuthority finds a non-blank address on a record that is not being
    // edited.
    m_openWeb->setEnabled(false);
    return Level::Done;
}

void EditAuthorities::loadTopics()
{
    // The current choices are kept before clearing and restored afterwards by code. A topic that
    // no longer exists leaves its box empty.
    const int32_t topic = chosenCode(m_topicSelector);
    const int32_t parent = chosenCode(m_parent);
    m_topicSelector->clear();
    m_parent->clear();
    std::vector<Topic> byName;
    std::vector<Topic> byEntry;
    auto& topics = context().file<Topic>();
    // The authority selector uses the parent/name key order; the parent selector uses the file's
    // plain read order. The second read is skipped if the first fails, and whatever rows were read
    // are still listed after the error is shown.
    Status s = topics.read(byName, Topic::ParentTopicNameKey);
    if (s)
        s = topics.readAll(byEntry);
    if (!s)
        showFileError(s);
    for (const Topic& t : byName)
        m_topicSelector->addItem(t.TopicName, t.TopicCode);
    for (const Topic& t : byEntry)
        m_parent->addItem(t.TopicName, t.TopicCode);
    chooseCode(m_topicSelector, topic);
    chooseCode(m_parent, parent);
}

void EditAuthorities::showAuthority()
{
    const Authority& a = m_authorities.record<Authority>();
    chooseCode(m_topicSelector, a.TopicCode);
    m_authority->setText(a.Authority);
    m_citation->setText(a.Citation);
    m_reference->setPlainText(a.Reference);
    m_comment->setPlainText(a.Comment);
    m_webAddress->setText(a.WebAddress);
    // The open button needs a non-blank address and no edit in progress. The tooltip shows the
    // full address, and an empty address gives no tooltip.
    const bool hasAddress = !a.WebAddress.trimmed().isEmpty();
    m_openWeb->setEnabled(hasAddress && !m_authorities.isEditing());
    m_openWeb->setToolTip(a.WebAddress);
}

void EditAuthorities::showTopic()
{
    const Topic& t = m_topics.record<Topic>();
    m_topicName->setText(t.TopicName);
    // PARENTCODE 0 marks a head topic, so it selects data 1; any other value selects "sub topic
    // of".
    m_baseTopic->setCurrentIndex(m_baseTopic->findData(t.PARENTCODE == 0 ? 1 : 0));
    chooseCode(m_parent, t.PARENTCODE);
    // Called directly because setCurrentIndex emits no change signal when the index is already
    // set. Without this call the parent box could keep the wrong visibility.
    baseTopicChanged();
}

void EditAuthorities::baseTopicChanged()
{
    // For a head topic the parent box is both disabled and hidden. Its old selection stays in
    // place and still reaches takeEditFields.
    const bool sub = m_baseTopic->currentData().toInt() == 0;
    m_parent->setEnabled(sub);
    m_parent->setVisible(sub);
}

void EditAuthorities::openWebAddress()
{
    // A blank or whitespace-only address opens nothing.
    if (!m_webAddress->text().trimmed().isEmpty())
        openLinkedDocument(AppUtility(), m_webAddress->text());
}

} // namespace zarn
