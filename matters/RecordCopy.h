#pragma once

namespace zarn {

// A copy of a stored matter or contact becomes a new record: it keeps the
// newly primed record's creation and change stamps, calendar link and row
// version, so nothing ties it to the record it copies. The caller gives it
// the new record's number.
template <class R>
void takeNewIdentity(R& copy, const R& primed)
{
    copy.CreatedDate = primed.CreatedDate;
    copy.CreatedTime = primed.CreatedTime;
    copy.ModifiedDate = primed.ModifiedDate;
    copy.ModifiedTime = primed.ModifiedTime;
    copy.OutlookEntryId = primed.OutlookEntryId;
    copy.zRow = primed.zRow;
}

} // namespace zarn
