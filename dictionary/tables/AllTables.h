#pragma once

#include <vector>

#include <QStringView>

namespace zarn {

class TableDef;

// Every declaration, aliases and side files included, in the order they are listed.
const std::vector<const TableDef*>& allTables();
// The declaration with this label (without regard to case); null when none.
const TableDef* findTable(QStringView label);

} // namespace zarn
