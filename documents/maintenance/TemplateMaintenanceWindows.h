#pragma once

namespace zarn {

class ThreadManagerClass;

// The forms that keep the practice's e-mail templates, document packs,
// letterhead and template folders: "UpdateEmail", "UpdatePack",
// "LettersSetLetterhead" and "LettersTemplateMigrator". Each is called with
// the calling window first:
//   UpdateEmail             request (1 insert, 2 change, 3 delete, 6 view), e-mail id, id to copy on insert
//   UpdatePack              request, pack code
//   LettersSetLetterhead    templates folder
//   LettersTemplateMigrator nothing more
// A completed UpdateEmail or UpdatePack leaves the record's number in the
// caller's property "EmailID" or "KitCode".
void registerTemplateMaintenanceWindows(ThreadManagerClass& tm);

} // namespace zarn
