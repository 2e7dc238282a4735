#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QSet>

#include "diary/emails/EmailRules.h"
#include "dictionary/tables/Matter.h"
#include "framework/windows/AppWindowManager.h"
#include "platform/Status.h"
#include "platform/automation/Automation.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace zarn {

class SaveRun;

class DateField;
class ThreadContext;
class ThreadManagerClass;

// The e-mails of the list, one table row per line: each e-mail takes 3
// lines, or one per attachment when it has 4 or more.
class EmailListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { TagColumn, ReceivedColumn, HeaderColumn, AddressColumn, BodyColumn, AttachmentColumn, ColumnCount };

    explicit EmailListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<EmailRow>& emails() const { return m_emails; }
    void clear();
    // Adds e-mails at the end, or each in its place by the present order.
    void append(std::vector<EmailRow> rows);
    void insertSorted(std::vector<EmailRow> rows);
    void replace(const EmailRow& row);
    void remove(int32_t recordId);
    // The index of the e-mail of a table row; -1 for none.
    int emailAt(int row) const;
    int firstRowOf(int32_t recordId) const;
    const EmailRow* find(int32_t recordId) const;

    // Sorting: by received moment or by subject (without its prefixes).
    enum class Order { Received, Subject };
    void sortBy(Order order, bool descending);
    // Puts the rows in the chosen order again where they are not in it.
    void keepSorted();
    Order order() const { return m_order; }
    bool descending() const { return m_descending; }

    void setTagging(bool on);
    bool tagging() const { return m_tagging; }
    QSet<int32_t>& tags() { return m_tags; }
    void tagsChanged();
    // Characters of the body shown on one line.
    void setBodyWidth(int characters);

Q_SIGNALS:
    // A shown line of an e-mail whose body is not read yet.
    void bodyWanted(int32_t recordId) const;

private:
    void rebuildLines();
    bool before(const EmailRow& a, const EmailRow& b) const;
    QStringList bodyLines(const EmailRow& e) const;

    std::vector<EmailRow> m_emails;
    struct Line {
        int email;
        int line; // from 0
    };
    std::vector<Line> m_lines;
    Order m_order = Order::Received;
    bool m_descending = true;
    bool m_tagging = false;
    QSet<int32_t> m_tags;
    int m_bodyWidth = 60;
};

// "Manage Emails": the e-mails of the data file's mailbox (Inbox or Sent)
// received in a chosen period, opened, deleted, saved with their attachments
// into a matter's folder and recorded in its document register, or linked to
// the register. One window at a time; it talks to a store control of its own.
class EditEmails final : public AppWindowManager {
    Q_OBJECT

public:
    EditEmails();
    ~EditEmails() override;

    Level Init() override;
    void Kill() override;

    // A full load of the period and folder shown, or a poll for e-mails
    // above the newest listed. Rows come in a batch at a time; loadFinished
    // follows.
    void LoadEmails(bool poll);
    bool loading() const { return m_loading; }
    // False after a load the mailbox failed part way: the rows read stay,
    // the user was told, and the note says the list is incomplete.
    bool complete() const { return !m_incomplete; }
    QLabel* incompleteNote() const { return m_incompleteNote; }

    // The actions, on the selected e-mail (or the tagged ones). choice: the
    // item of the action's popup (0 asks).
    Level openEmail();
    Level openAttachment(int choice = 0);
    Level saveAttachments(int choice = 0);
    Level linkEmailToRegister();
    Level saveEmail();
    Level deleteEmail();
    Level saveAllAttachments(int choice = 0);
    Level linkEmailsToRegister();
    Level saveEmails();
    Level deleteEmails();
    void setTagging(bool on);

    EmailListModel& model() { return m_model; }
    QTableView* view() const { return m_view; }
    bool selectEmail(int32_t recordId);
    const EmailRow* selected() const;
    // Reads the body and attachments of an e-mail now.
    bool readBody(int32_t recordId);

    QComboBox* showWhat() const { return m_showWhat; }
    QComboBox* folder() const { return m_folder; }
    DateField* startDate() const { return m_start; }
    DateField* endDate() const { return m_end; }
    QCheckBox* pollBox() const { return m_poll; }
    QTimer* pollTimer() const { return m_pollTimer; }
    QPushButton* button(const QString& caption) const;
    const QString& matterFolder() const { return m_matterFolder; }

Q_SIGNALS:
    void loadFinished();

private:
    void choosePeriod();
    void continueLoad();
    // failure: why the mailbox stopped the walk; empty at its end.
    void endLoad(const QString& failure = {});
    // The walk's first or next e-mail made current: false at the end of the
    // list, or when the control failed, with its reason in failure.
    bool step(bool first, QString& failure);
    // The listed fields of the current e-mail, and in the attachment views its
    // attachments: false when it could not be read, with why in failure.
    bool readRow(EmailRow& row, QString& failure);
    // Runs `read` with the control's messages held back; why it failed, or
    // nothing when it did not (or the control said nothing).
    QString heldFailure(const std::function<bool()>& read);
    // The control's last failure was an e-mail no longer in the mailbox.
    bool lastReadGone();
    // The current e-mail's attachment names, in the control's numbering.
    bool readAttachments(EmailRow& row);
    void pollTick();
    void pollToggled(bool on);
    void readWantedBodies();
    void updateButtons();
    void showRowMenu(const QPoint& pos);
    int popup(const QStringList& items);

    // One e-mail made current in the control; false after the message.
    bool fetch(const EmailRow& e, const QString& title);
    // Makes `e` the control's current e-mail again just before a write: a
    // dialog's event loop lets the list, the poll or the bodies' reading make
    // another current meanwhile. False, told by name, when it is not there.
    bool fetchToWrite(const EmailRow& e, const QString& title);
    std::optional<Matter> chooseMatter();
    bool prepareMatterFolder(const Matter& matter);
    // Each saves one file under the name the user confirms; `taken` holds the
    // names of the files of the same save, which the proposal keeps clear of.
    // The matter gone, or the register's row refused, ends `run` at the item
    // (named `item` there); any other failure is told at once. True when saved.
    bool saveEmailToFile(const EmailRow& e, const Matter& matter, FileNamesTaken& taken, SaveRun& run,
                         const QString& item = {});
    bool saveAttachmentToFile(const EmailRow& e, const EmailAttachment& a, const Matter& matter, FileNamesTaken& taken,
                              SaveRun& run, const QString& item = {});
    bool linkToRegister(const EmailRow& e, const Matter& matter, SaveRun& run, const QString& item = {});
    // The register's name for a saved path: nothing when the user keeps it out.
    std::optional<QString> registerName(const QString& path);
    // The register's row of a file (or link) filed against `matter`, which is
    // read again inside its transaction.
    Status insertDocument(const EmailRow& e, const Matter& matter, const QString& name, uint8_t cls, uint8_t draft);
    // Names, in `run`, what a run ended before reached of `e`: the e-mail
    // itself when `withEmail`, and its attachments.
    void leftOf(const EmailRow& e, bool withEmail, SaveRun& run) const;
    bool mayFile(const QString& title);
    bool mayDelete(const QString& title);
    std::vector<EmailRow> taggedEmails() const;
    // The tagged e-mails; none, after telling the user, when nothing is tagged.
    std::vector<EmailRow> taggedOrTold(const QString& title) const;
    // The matter the tagged e-mails are filed against: chosen, the question
    // (its %1 the matter's short name) answered Yes, `byDefault` a Button flag, and its folder made. None
    // when the user stops, or the folder cannot be made (`stopped` Failed).
    std::optional<Matter> matterForTagged(const QString& title, const QString& question, int byDefault, Level& stopped);
    QString call(const QString& member, const QList<automation::Value>& args = {});
    // The control's description of its last failure, as a paragraph of a message.
    QString controlReason();

    std::unique_ptr<automation::Object> m_control;
    EmailListModel m_model;
    int32_t m_nextRecordId = 1;
    bool m_loading = false;
    bool m_polling = false;
    bool m_reloadAfter = false;
    bool m_counted = false;
    bool m_incomplete = false;
    EmailPeriod m_period;
    EmailFolderChoice m_folderChoice = EmailFolderChoice::InboxAll;
    QString m_highestId; // the newest entry id the mailbox gave
    quint32 m_highestUid = 0;
    // The newest as the load began: kept again when it fails.
    QString m_startHighestId;
    quint32 m_startHighestUid = 0;
    int m_walked = 0, m_count = 0;
    std::vector<EmailRow> m_batch;
    QSet<int32_t> m_wanted;
    QSet<int32_t> m_unreadable; // bodies whose read failed, other than by being gone: asked again by the next load
    QString m_matterFolder;
    int m_pollRemaining = 0;

    QComboBox* m_showWhat = nullptr;
    QComboBox* m_folder = nullptr;
    QWidget* m_dates = nullptr;
    DateField* m_start = nullptr;
    DateField* m_end = nullptr;
    QCheckBox* m_poll = nullptr;
    QTableView* m_view = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_incompleteNote = nullptr;
    QTimer* m_pollTimer = nullptr;
    QList<QPushButton*> m_buttons;
};

// Opens an e-mail linked to the document register by its entry id, through a
// store control of its own: "Couldn't start Outlook", "Couldn't locate email".
Status openReceivedEmail(ThreadContext& ctx, const QString& entryId);

// "EditEmails" (the matter code of the register that starts it, or nothing).
void registerEmailWindows(ThreadManagerClass& tm);

} // namespace zarn
