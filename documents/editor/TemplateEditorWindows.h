#pragma once

#include <QStringList>

namespace zarn {

class ThreadManagerClass;

// Registers the template editor ("LettersTemplateEditor",
// "LaunchTemplateEditor"), "LetterNewTemplate", "LetterUpdateField" and
// "DownloadTemplates". The forms take the calling window first, as every
// form started by name does.
void registerTemplateEditorWindows(ThreadManagerClass& tm);

// The run of the program started with "mode=template": signs the user on to
// the practice's data file through the ordinary logon, then runs the editor
// on the "file=" of the command line (made empty with "create=true") until
// its window closes. Answers false when nothing was edited.
bool RunTemplateEditorAlone(const QStringList& arguments);

} // namespace zarn
