#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "documents/labels/LabelSheet.h"

class QWidget;

namespace zarn {

class LabelRun;
class ThreadContext;
class ThreadManagerClass;
class ThreadPrintPreviewClass;

// "GenerateLabels", "SelectLabel", "UpdateLabelTemplate", "UpdateLabel" and
// "GenerateForm", by name.
void registerLabelWindows(ThreadManagerClass& tm);

// Prints a label template for each record in the "Generating Labels" window,
// ten labels at a tick, then shows the sheets in the print preview, from
// which they print on the group's printer. 1 when the run ended by itself or
// by Cancel, 0 when its window was closed.
uint8_t PrintLabels(ThreadContext& ctx, const QString& templateText, const QString& context, const LabelGroup& group,
                    const std::vector<int32_t>& ids, QWidget* parent = nullptr);
// The same with the merge given, for a run without the generator.
uint8_t PrintLabels(LabelRun& run, const QString& printerName, QWidget* parent = nullptr);

// The preview the last label run opened, while it is open.
ThreadPrintPreviewClass* lastLabelPreview();

// Opens a written form data file; false when no program took it. The
// desktop's opener unless a test puts another.
using FormOpener = std::function<bool(const QString& file)>;
void setFormOpener(FormOpener opener);

} // namespace zarn
