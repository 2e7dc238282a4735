#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "documents/labels/LabelSheet.h"

namespace zarn {

// One label run: the template merged for each record in turn and laid out on
// label sheets, a batch at a time so that a window can show its progress and
// offer Cancel between batches.
//
//   LabelRun run(templateText, group, ids, merge);
//   run.start();                                  // tells the user when the labels do not fit
//   while (run.step()) bar->setValue(run.percent());
//   if (run.complete()) preview(run.pages());
class LabelRun {
public:
    static constexpr int kBatch = 10;
    // The label text merged for one record; Failed ends the run (the user has been told).
    using Merge = std::function<Level(QString& text, int32_t id)>;

    LabelRun(QString templateText, const LabelGroup& group, std::vector<int32_t> ids, Merge merge);

    void start();
    // Prints up to kBatch labels; false once there is nothing more to print.
    bool step();
    void cancel() { m_cancelled = true; }

    int printed() const { return m_printed; }
    int total() const { return int(m_ids.size()); }
    int percent() const { return total() == 0 ? 100 : m_printed * 100 / total(); }
    // Every label printed, none cancelled or failed.
    bool complete() const { return !m_cancelled && !m_failed && m_printed == total(); }
    bool cancelled() const { return m_cancelled; }
    const LabelPlacement& placement() const { return m_sheet.placement(); }
    // The laid-out sheets, once.
    std::shared_ptr<const PageModel> pages();

private:
    QString m_template;
    LabelGroup m_group;
    std::vector<int32_t> m_ids;
    Merge m_merge;
    LabelSheetLayout m_sheet;
    int m_printed = 0;
    bool m_started = false;
    bool m_cancelled = false;
    bool m_failed = false;
};

} // namespace zarn
