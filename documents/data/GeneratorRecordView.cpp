/*
 * Gives a repeated-row list one record source as a sorted run of row loaders. open asks the reader
 * for rows, narrowed by the filter's leading comparison. It then runs each loader so the names
 * read that row, keeps the rows the whole filter passes and records their sort keys. Last it sorts
 * them. next replays the kept loaders one at a time.
 */
#include "documents/data/GeneratorRecordView.h"

#include <algorithm>

#include <QRegularExpression>

#include "platform/Decimal.h"

namespace zarn {

namespace {

// Sort keys compare as numbers when both read as numbers, else as texts.
int compareKeys(const QStringList& a, const QStringList& b)
{
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i) {
        bool an = false;
        bool bn = false;
        const auto ad = Decimal::fromText(a[i]);
        const auto bd = Decimal::fromText(b[i]);
        // A blank key never counts as a number: "9" and "10" compare as 9 before 10, but "9" and
        // "A" compare as texts.
        an = ad.has_value() && !a[i].trimmed().isEmpty();
        bn = bd.has_value() && !b[i].trimmed().isEmpty();
        int c = 0;
        if (an && bn)
            c = *ad < *bd ? -1 : (*bd < *ad ? 1 : 0);
        else
            c = a[i].trimmed().compare(b[i].trimmed(), Qt::CaseInsensitive);
        if (c != 0)
            return c;
    }
    // Keys equal as far as the shorter list goes compare equal.
    return 0;
}

} // namespace

GeneratorRecordView::GeneratorRecordView(ExpressionEvaluator& names, QString prefix, Reader reader)
    : m_names(names), m_prefix(std::move(prefix)), m_reader(std::move(reader))
{}

bool GeneratorRecordView::open(const QString& filter, const QString& order)
{
    m_rows.clear();
    m_next = 0;
    Rows rows;
    if (!m_reader(leadingCondition(filter), rows))
        return false;
    const QStringList orderFields = order.split(u',', Qt::SkipEmptyParts);
    struct Keyed {
        QStringList keys;
        std::function<void()> load;
    };
    std::vector<Keyed> kept;
    for (auto& load : rows) {
        load();
        if (!filter.trimmed().isEmpty()) {
            const auto r = m_names.evaluate(filter);
            // A filter that fails to evaluate fails the whole open and leaves no rows.
            if (!r.ok())
                return false;
            if (r.value.trimmed().isEmpty() || r.value.trimmed() == u"0")
                continue;
        }
        Keyed k{{}, std::move(load)};
        for (const QString& field : orderFields)
            k.keys << m_names.evaluate(field.trimmed()).value;
        kept.push_back(std::move(k));
    }
    // The stable sort keeps the reader's order among rows whose keys compare equal.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Keyed& a, const Keyed& b) { return compareKeys(a.keys, b.keys) < 0; });
    for (Keyed& k : kept)
        m_rows.push_back(std::move(k.load));
    return true;
}

bool GeneratorRecordView::next()
{
    if (m_next >= m_rows.size())
        return false;
    m_rows[m_next++]();
    return true;
}

Filter GeneratorRecordView::leadingCondition(const QString& filter) const
{
    static const QRegularExpression leading(QStringLiteral(
                                                R"(^\s*([A-Za-z]+):([A-Za-z0-9_]+)\s*=\s*(-?\d+)\s*(?:$|\bAND\b))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = leading.match(filter);
    // The query only narrows the read; open still tests the whole filter on each row. "X:Code = 1"
    // under the prefix WKI gives no condition.
    if (!m.hasMatch() || m.captured(1).compare(m_prefix, Qt::CaseInsensitive) != 0)
        return {};
    return Filter::eq(m.captured(2), m.captured(3).toLongLong());
}

} // namespace zarn
