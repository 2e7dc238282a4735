#pragma once

namespace zarn {

class ThreadManagerClass;

// Registers the windows of the ledger with the window registry.
//
// "EditChartOfAccounts", no arguments: the chart of accounts (one at most).
//
// The forms and the picker run at once, as modal windows on the caller's
// context. Their first argument is the calling window (a QObject* that is an
// AppWindowManager); without it they run on a context of their own. The
// other arguments, whole numbers or their decimal text:
//   "SelectAccount"  (caller, mask, current account code): a completed pick
//                    answers Opened and leaves the account's code on the
//                    caller as the dynamic property "AccountCode"
//   "UpdateAccount"  (caller, request 1 insert | 2 change | 3 delete | 6 view,
//                    account code, class digit of a new account): "AccountCode"
//   "ShowTAccount"   (caller, account code)
//   "GSTCalculator"  (caller, amount excluding GST as text): OK answers Opened
//                    and leaves "Amount" and "GST" on the caller as texts
// A cancelled or refused one answers Refused.
void registerLedgerWindows(ThreadManagerClass& tm);

} // namespace zarn
