#pragma once

#include <vector>

namespace zarn {

class ReportDocumentWriter;

// Where a previewed report goes: the printer or one of the document writers
// registered with the selector, chosen by the user when Print is pressed.
class ReportTargetSelector {
public:
    static constexpr int kNone = -1;
    static constexpr int kPrinter = 0;

    // Writers are offered in the order they are added and numbered from 1.
    void addGenerator(const ReportDocumentWriter* generator);

    // Asks the user: kPrinter, a writer's number, or kNone when cancelled.
    int choose() const;
    // The writer of a chosen target; null for the printer or no such writer.
    const ReportDocumentWriter* generator(int target) const;

private:
    std::vector<const ReportDocumentWriter*> m_generators;
};

} // namespace zarn
