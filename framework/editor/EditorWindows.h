#pragma once

namespace zarn {

class ThreadManagerClass;

// Registers the long-text editor and the macro and phrase windows with the
// window registry. Each runs at once, as a modal window on the caller's
// context; the first argument is the calling window (a QObject* that is an
// AppWindowManager), without which it runs on a context of its own. Numbers
// may come as their decimal text.
//
//   "UpdateAdditionalText" (caller, job code, title, text[, longest text])
//       answers Opened after Save, with the text left on the caller as the
//       dynamic property "AdditionalText"; Refused after Cancel.
//   "SelectMacro" (caller, job code[, request: 4 select, else keep macros])
//       a chosen macro answers Opened and leaves "MacroCode" and "MacroKind"
//       (1 matter, 2 global) on the caller.
//   "SelectPredictiveText" (caller[, request: 4 select, else keep phrases])
//       a chosen phrase answers Opened and leaves "PredictiveText" on the caller.
void registerEditorWindows(ThreadManagerClass& tm);

} // namespace zarn
