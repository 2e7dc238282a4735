#include "documents/labels/LabelRun.h"

#include <algorithm>

#include "platform/Prompt.h"

namespace zarn {

namespace {

constexpr int kTemplateSize = 1024;
constexpr int kBlankSheets = 100;

} // namespace

LabelRun::LabelRun(QString templateText, const LabelGroup& group, std::vector<int32_t> ids, Merge merge)
    : m_template(std::move(templateText).left(kTemplateSize)),
      m_group(group),
      m_ids(std::move(ids)),
      m_merge(std::move(merge)),
      m_sheet(group)
{}

void LabelRun::start()
{
    if (m_started)
        return;
    m_started = true;
    // Said once for the run; every label is then printed at the fitted size.
    if (m_sheet.placement().narrowed && !m_ids.empty())
        showMessage(QString(), QStringLiteral("Invalid Label Dimensions: Check Label Measurements"));
    // The used positions are passed over as blank labels, on as many sheets
    // as they take (a mistyped start stops at a hundred blank sheets).
    if (m_group.SP > 1 && !m_ids.empty()) {
        const LabelPlacement& p = m_sheet.placement();
        m_sheet.skip(int(std::min<qint64>(qint64(m_group.SP) - 1, qint64(p.columns) * p.rows * kBlankSheets)));
    }
}

bool LabelRun::step()
{
    start();
    for (int i = 0; i < kBatch && !m_cancelled && !m_failed && m_printed < total(); ++i) {
        QString text = m_template;
        if (m_merge(text, m_ids[std::size_t(m_printed)]) != Level::Done) {
            m_failed = true;
            break;
        }
        if (m_group.UC)
            text = text.toUpper();
        m_sheet.add(text);
        ++m_printed;
    }
    return !m_cancelled && !m_failed && m_printed < total();
}

std::shared_ptr<const PageModel> LabelRun::pages()
{
    auto pages = std::make_shared<const PageModel>(m_sheet.finish());
    // Said before the sheets are shown to be printed.
    if (const QStringList& cut = m_sheet.cutLabels(); !cut.isEmpty())
        showMessage(QStringLiteral("Labels"),
                    QStringLiteral("%1 label(s) have more lines than the label holds even in the smallest print; "
                                   "their last lines are left off:|%2")
                        .arg(cut.size())
                        .arg(cut.mid(0, 10).join(QLatin1Char('|'))),
                    Icon::Exclamation);
    return pages;
}

} // namespace zarn
