#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "platform/Status.h"

namespace zarn {

// A run that saves one item after another: the tagged e-mails' files, the
// time entries of a matter repriced one by one. A refusal that every later
// item would meet too ends it: the write check's (the station signed off,
// by a save of the run or anywhere before the next item begins), or one the
// caller knows ends it (the matter the items are filed against deleted
// meanwhile). Any other failure is told at once and the run goes on.
//
// The refusal that ended the run is told once, when the run is over, with the
// item it refused and every item the run did not reach named under it; those
// are left as they are.
//
//     SaveRun run;
//     for (const Item& i : items) {
//         if (!run.goesOn()) {
//             run.notReached(nameOf(i));
//             continue;
//         }
//         if (Status s = save(i); !s)
//             run.failed(s, nameOf(i));
//     }
//     return run.tell() ? Level::Done : Level::Failed;
class SaveRun {
public:
    SaveRun() = default;
    // Tells what tell() would, if it has not been told.
    ~SaveRun();
    SaveRun(const SaveRun&) = delete;
    SaveRun& operator=(const SaveRun&) = delete;

    // Whether the next item may be begun: not once the run has ended, nor
    // once the station is signed off.
    bool goesOn();
    // The save of `item` failed with `s`: the run ends at a refusal of the
    // write check, or at any failure when `endsRun`, to be told at its end;
    // otherwise `s` is told now and the run goes on. Answers goesOn().
    bool failed(const Status& s, const QString& item = {}, bool endsRun = false);
    // An item the run ended before.
    void notReached(const QString& item);
    bool ended() const { return m_refusal.has_value(); }
    // Tells the refusal that ended the run, once, with the items it left;
    // true when none did.
    bool tell();

private:
    std::optional<Status> m_refusal;
    QStringList m_left; // the refused item, then those not reached
    bool m_told = false;
};

} // namespace zarn
