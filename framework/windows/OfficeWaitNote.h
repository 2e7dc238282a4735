#pragma once

namespace zarn {

// While an office control waits for its office (a save, which a full disk
// can keep going until its bound), the program goes on painting and a note
// says, after a moment, that a save is under way, of which file, and its
// time limit. The note is modal to the whole program and cannot be closed,
// so nothing else is started meanwhile (a second save, a close); until it
// shows, clicks and keys wait. Installed once at start-up.
void installOfficeWaitNote();
// Puts back the plain wait, which blocks the calling thread.
void removeOfficeWaitNote();

} // namespace zarn
