#include "frame/settings/SaveSystemSettings.h"

#include <functional>
#include <vector>

#include "dictionary/WriteTransaction.h"
#include "framework/net/SmtpPassword.h"
#include "framework/net/StoreAccount.h"
#include "framework/utility/UtilityClass.h"

namespace zarn {

namespace {

const QString kTitle = QStringLiteral("System Preferences");

// What was written outside the data file's transaction, undone in reverse
// order unless the save went through.
class UndoList {
public:
    ~UndoList()
    {
        if (m_kept)
            return;
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it)
            (*it)();
    }
    void add(std::function<void()> step) { m_steps.push_back(std::move(step)); }
    void keep() { m_kept = true; }

private:
    std::vector<std::function<void()>> m_steps;
    bool m_kept = false;
};

Status writeFailed(const QString& what)
{
    return Status::fail(Status::Code::IoError, kTitle,
                        QStringLiteral(
                            "The settings could not be saved: %1 could not be written.|Nothing has been changed.")
                            .arg(what));
}

} // namespace

QString backupSmtpPasswordKey()
{
    return QStringLiteral("BackUpSMTPPassword");
}

Status SaveSystemSettings(ThreadContext& ctx, const UtilityClass& utility, SystemSettingsChanges& changes)
{
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    auto& sys = ctx.file<System>();
    System record = changes.record;
    if (Status s = changes.request == Request::Insert ? sys.insert(record) : sys.update(changes.before, record); !s)
        return s;

    UndoList undo;
    // Put back as read, with the defaults of missing ones, which mean the same.
    const std::vector<SettingEntry> previous = settingEntries(ReadSystemSettings(utility, changes.applicationFolder));
    const std::vector<SettingEntry> entries = settingEntries(changes.settings);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SettingEntry& e = entries[i];
        if (!utility.PutSetting(e.section, e.key, e.value))
            return writeFailed(QStringLiteral("\"zarn.ini\""));
        undo.add([&utility, back = previous[i]] { utility.PutSetting(back.section, back.key, back.value); });
    }

    if (changes.smtpPassword) {
        const QString previous = smtpPassword(backupSmtpPasswordKey());
        if (!setSmtpPassword(backupSmtpPasswordKey(), *changes.smtpPassword))
            return writeFailed(QStringLiteral("The secrets file"));
        undo.add([previous] { setSmtpPassword(backupSmtpPasswordKey(), previous); });
    }

    FileHistory history = changes.history;
    if (changes.historyBefore) {
        // The history is a side file of its own, outside the data file's
        // transaction: its entry is written in one statement and put back
        // should the commit below fail.
        auto& fm = ctx.file<FileHistory>();
        if (Status s = fm.update(*changes.historyBefore, history); !s)
            return s;
        undo.add([&fm, history, old = *changes.historyBefore]() mutable {
            FileHistory back = old;
            (void)fm.update(history, back);
        });
    }

    if (changes.clearStoreLinks)
        if (Status s = clearStoreLinks(ctx); !s)
            return s;
    if (Status s = tx.commit(); !s)
        return s;
    undo.keep();
    changes.record = record;
    if (changes.historyBefore) {
        changes.history = history;
        changes.historyBefore = history;
    }
    return Status::ok();
}

} // namespace zarn
