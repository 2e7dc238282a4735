#pragma once

namespace zarn {

class ThreadContext;

// Signs on to the data file the context holds until the logon window exists:
// a file with no users opens with nobody signed on (no rights at all); a file
// whose one user has no password signs that user on; a file with a password
// or with several users is refused, since nobody can be asked to prove who
// they are yet. Answers false when refused.
bool StandInLogon(ThreadContext& ctx);

} // namespace zarn
