/*
 * Shows the template service's list as a tree with a Tag box per row and downloads the tagged
 * templates one by one into the templates folder. Ticking a box puts a number in m_tagged, so
 * downloads follow tagging order. m_status holds each row's status text, and groupByStatus
 * regroups the rows by that text after each download. While downloadTagged runs, every control but
 * Cancel is disabled and the event loop is pumped; Cancel sets m_cancelled and tells the
 * downloader to stop. RunDownloadTemplates fetches the list before the window is made.
 */
#include "documents/editor/DownloadTemplates.h"

#include <algorithm>

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "datafile/PracticeSession.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

enum Column { Tag, Description, Target, Size, State, Group };

} // namespace

DownloadTemplates::DownloadTemplates(ThreadContext& ctx, TemplateDownloader& downloader, QString templatesFolder,
                                     QWidget* parent)
    : AppFormManager(QStringLiteral("DownloadTemplates"), ctx, parent),
      m_downloader(downloader),
      m_folder(std::move(templatesFolder))
{
    setWindowTitle(QStringLiteral("Download Templates"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("ZARN can download the latest version of any template. ")
                                     + QStringLiteral("Simply tag the ones you want and click \"Download Templates\"."),
                                 this));
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QString(), QStringLiteral("Description"), QStringLiteral("Target"), QStringLiteral("Size"),
                             QStringLiteral("Status"), QStringLiteral("Group")});
    // Widths are counted in average character widths, so they follow the font.
    m_list->setColumnWidth(Tag, fontMetrics().averageCharWidth() * 4);
    m_list->setColumnWidth(Description, fontMetrics().averageCharWidth() * 36);
    m_list->setColumnWidth(Target, fontMetrics().averageCharWidth() * 28);
    m_list->setColumnWidth(Size, fontMetrics().averageCharWidth() * 9);
    m_list->setColumnWidth(State, fontMetrics().averageCharWidth() * 14);
    m_list->setMinimumSize(fontMetrics().averageCharWidth() * 110, fontMetrics().height() * 14);
    layout->addWidget(m_list, 1);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_progress);

    auto* row = new QHBoxLayout;
    const auto add = [&](const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        row->addWidget(b);
        return b;
    };
    QPushButton* tag = add("Tag");
    QPushButton* untag = add("Untag");
    QPushButton* tagAllButton = add("Tag All");
    QPushButton* untagAll = add("Untag All");
    row->addStretch(1);
    m_download = add("Download Templates");
    m_cancel = add("Cancel");
    m_cancel->setEnabled(false);
    m_close = add("Close");
    // Cancel is left out: it is enabled only while a download runs.
    m_idle = {tag, untag, tagAllButton, untagAll, m_download, m_close};
    layout->addLayout(row);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        m_downloader.cancel();
    });
    connect(tag, &QPushButton::clicked, this, [this] { tagCurrent(true); });
    connect(untag, &QPushButton::clicked, this, [this] { tagCurrent(false); });
    connect(tagAllButton, &QPushButton::clicked, this, [this] { tagAll(true); });
    connect(untagAll, &QPushButton::clicked, this, [this] { tagAll(false); });
    connect(m_download, &QPushButton::clicked, this, &DownloadTemplates::downloadTagged);
    // Tagging by the buttons or the row's box alike: the order is kept.
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Text changes made by showRow arrive here too and are ignored.
        if (column != Tag)
            return;
        const int32_t id = item->data(Tag, Qt::UserRole).toInt();
        // Unchecking forgets the row's number, and checking again gives a new, later one, so a row
        // re-tagged after others downloads after them.
        if (item->checkState(Tag) != Qt::Checked)
            m_tagged.remove(id);
        else if (!m_tagged.contains(id))
            m_tagged.insert(id, ++m_tags);
    });
    // Close serves as the form's cancel button.
    setCancelButton(m_close);
}

DownloadTemplates::~DownloadTemplates() = default;

Level DownloadTemplates::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    m_list->clear();
    m_tagged.clear();
    for (const FileList& r : m_downloader.rows()) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setData(Tag, Qt::UserRole, r.FILEID);
        // Each item is already in the tree as it is made, so setCheckState fires itemChanged and
        // rows tagged on opening are numbered in list order.
        item->setCheckState(Tag, taggedOnOpening(r, m_folder) ? Qt::Checked : Qt::Unchecked);
        showRow(item, r);
    }
    groupByStatus();
    return Level::Done;
}

void DownloadTemplates::groupByStatus()
{
    // Taking the items out loses the current row, so it is remembered by list id and set again
    // once the rows are back.
    QTreeWidgetItem* current = m_list->currentItem();
    const int32_t currentId = current ? current->data(Tag, Qt::UserRole).toInt() : 0;
    QList<QTreeWidgetItem*> rows;
    while (m_list->topLevelItemCount() > 0)
        rows << m_list->takeTopLevelItem(0);
    // The stable sort keeps list order within a status; rows with no status yet sort first, as the
    // empty text is least.
    std::stable_sort(rows.begin(), rows.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return a->text(State) < b->text(State);
    });
    m_list->addTopLevelItems(rows);
    if (currentId)
        m_list->setCurrentItem(rowOf(currentId));
}

void DownloadTemplates::showRow(QTreeWidgetItem* item, const FileList& r)
{
    item->setText(Description, r.Description.trimmed());
    item->setText(Target, r.Destination.trimmed());
    item->setText(Size, templateSizeText(r.SIZE));
    item->setTextAlignment(Size, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(State, m_status.value(r.FILEID));
    item->setText(Group, r.Group.trimmed());
}

// Linear search by the id kept in the Tag column's user data; null when no row has it.
QTreeWidgetItem* DownloadTemplates::rowOf(int32_t fileId) const
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->data(Tag, Qt::UserRole).toInt() == fileId)
            return m_list->topLevelItem(i);
    return nullptr;
}

bool DownloadTemplates::isTagged(int32_t fileId) const
{
    const QTreeWidgetItem* item = rowOf(fileId);
    return item && item->checkState(Tag) == Qt::Checked;
}

void DownloadTemplates::tagCurrent(bool on)
{
    if (QTreeWidgetItem* item = m_list->currentItem())
        item->setCheckState(Tag, on ? Qt::Checked : Qt::Unchecked);
}

void DownloadTemplates::tagAll(bool on)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(Tag, on ? Qt::Checked : Qt::Unchecked);
}

void DownloadTemplates::downloadTagged()
{
    // Rows are taken from the downloader's list and kept only when their box is checked.
    std::vector<const FileList*> tagged;
    for (const FileList& r : m_downloader.rows())
        if (isTagged(r.FILEID))
            tagged.push_back(&r);
    // Sorted by the number m_tagged gave each row, so the first tagged is the first downloaded.
    std::stable_sort(tagged.begin(), tagged.end(), [this](const FileList* a, const FileList* b) {
        return m_tagged.value(a->FILEID) < m_tagged.value(b->FILEID);
    });
    // stop is handed to each download by reference; once set, every later row is skipped, as is a
    // row whose item is gone.
    bool stop = false;
    m_cancelled = false;
    // The download runs in an event loop: only Cancel stays at hand.
    for (QPushButton* b : m_idle)
        b->setEnabled(false);
    m_list->setEnabled(false);
    m_cancel->setEnabled(true);
    for (const FileList* row : tagged) {
        const FileList& r = *row;
        QTreeWidgetItem* item = rowOf(r.FILEID);
        if (stop || m_cancelled || !item)
            continue;
        const std::optional<QString> target = templateTarget(m_folder, r.Destination);
        // A row not marked for replacement whose target file exists is downloaded only after a
        // Yes; No skips just that row.
        if (r.REPLACE == 0 && target && QFileInfo::exists(*target)
            && !askYesNo(QStringLiteral("Download Template"),
                         QStringLiteral("Are you sure you want to replace the template file ") + r.Destination.trimmed()
                             + u'?',
                         Icon::Question, Button::No))
            continue;
        // The former status is kept so a cancel before the download starts can put it back.
        const QString before = m_status.value(r.FILEID);
        m_status[r.FILEID] = DownloadStatus::Downloading;
        showRow(item, r);
        m_progress->setValue(0);
        // Repaints the Downloading status and the reset bar without handling clicks or keys.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // A cancel seen here ends the loop with the row's former status restored, so it is never
        // left showing Downloading.
        if (m_cancelled) {
            m_status[r.FILEID] = before;
            showRow(item, r);
            break;
        }
        // The downloader answers the row's new status; its percent callback moves the bar.
        m_status[r.FILEID] = m_downloader.download(r, stop, [this](int percent) { m_progress->setValue(percent); });
        showRow(item, r);
        // Regrouping after each row moves a finished row into its status's group at once.
        groupByStatus();
    }
    m_progress->setValue(0);
    m_cancel->setEnabled(false);
    for (QPushButton* b : m_idle)
        b->setEnabled(true);
    m_list->setEnabled(true);
    if (m_cancelled) {
        showMessage(QStringLiteral("Download Templates"),
                    QStringLiteral("The download was cancelled. Nothing of the template being downloaded was kept; "
                                   "the templates downloaded before it are in place."),
                    Icon::Information);
        return;
    }
    showMessage(QStringLiteral("Download Templates"), QStringLiteral("Finsihed downloading tempaltes"));
}

StartResult RunDownloadTemplates(ThreadContext& ctx, const QString& templatesFolder, QWidget* parent)
{
    // An empty service address refuses without contacting any service.
    const QString service = templateServiceAddress();
    if (service.isEmpty()) {
        showMessage(QStringLiteral("Download Templates"), QStringLiteral("No template service has been configured"),
                    Icon::Information);
        return StartResult::Refused;
    }
    TemplateDownloader downloader(service, templatesFolder);
    // The list is asked for under the practice's barrister name; a failed fetch refuses without
    // opening the window.
    if (downloader.fetchList(practiceSession().SystemRecord.BARRISTERSNAME) != Level::Done)
        return StartResult::Refused;
    const Request before = ctx.GlobalRequest;
    // The window runs as View, and the caller's request is put back once it closes.
    ctx.GlobalRequest = Request::View;
    DownloadTemplates window(ctx, downloader, templatesFolder, parent);
    window.Run();
    ctx.GlobalRequest = before;
    // Opened only when the window's level ended as Done.
    return window.level() == Level::Done ? StartResult::Opened : StartResult::Refused;
}

} // namespace zarn
