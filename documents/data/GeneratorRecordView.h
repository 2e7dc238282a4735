#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <QString>

#include "dictionary/Filter.h"
#include "documents/engine/LetterGeneratorClass.h"

namespace zarn {

// The records of one record source of a repeated-row list: its primary rows
// read in one query (the leading comparison of the filter on a primary field
// becomes the query's condition), each row's joined records loaded, the whole
// filter tested on the bound names and the rows sorted by the order's fields.
//
//   auto view = std::make_shared<GeneratorRecordView>(gen.names(), "WKI",
//       [&](const Filter& where, GeneratorRecordView::Rows& rows) { ... return true; });
class GeneratorRecordView final : public MultiView {
public:
    // One loader per primary row: puts the row and its joined records into
    // the buffers the names read.
    using Rows = std::vector<std::function<void()>>;
    // Reads the primary rows matching `where`. False on a failed read.
    using Reader = std::function<bool(const Filter& where, Rows& rows)>;

    GeneratorRecordView(ExpressionEvaluator& names, QString prefix, Reader reader);

    bool open(const QString& filter, const QString& order) override;
    bool next() override;
    void close() override { m_rows.clear(); }

    // "WKI:InvoiceCode = 12 AND ..." gives the query InvoiceCode = 12 for the
    // prefix "WKI"; nothing for any other filter.
    Filter leadingCondition(const QString& filter) const;

private:
    ExpressionEvaluator& m_names;
    QString m_prefix;
    Reader m_reader;
    Rows m_rows;
    std::size_t m_next = 0;
};

} // namespace zarn
