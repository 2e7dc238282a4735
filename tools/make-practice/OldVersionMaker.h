#pragma once

#include <utility>
#include <vector>

#include <QString>
#include <QVariant>

#include "platform/Status.h"

namespace zarn {

class TableDef;
struct OldLayout;

// A record written into a made old file: the table (its label) and the
// values by column name of the table's layout at that version; the rest stay
// blank or 0. Decimals are given in units of their places (110.00 is 11000).
struct OldSeedRow {
    QString table;
    std::vector<std::pair<QString, QVariant>> values;
};

// The layout each table of the data file has in a data file of `version`:
// the old layout of the first routine that converts it at a step from
// `version` up; tables without one are at their current layout and are not
// listed. Files of version 6 and before also hold the old persons, and
// version 6 the recurrences, versions 1 to 5 the appointments' details.
std::vector<std::pair<const TableDef*, const OldLayout*>> layoutsAtVersion(int version);

// Writes a data file at `path` (which must not exist) laid out as `version`:
// a copy of the current data file `source` mapped back by name (texts cut to
// the old sizes, numbers that an old field cannot hold set to its largest
// value of that sign), or, with `source` empty, a file holding every table and
// no records; then the `seed` records are added. The Version record holds
// `version` (there is none at version 1).
Status makeOldVersion(const QString& path, int version, const QString& source = {},
                      const std::vector<OldSeedRow>& seed = {});

// Writes a template field catalogue ("Fields.dat") at `path` laid out as
// version 3 kept it: the catalogue `source` mapped back, or an empty one;
// then the `seed` records (table "Fields").
Status makeOldFieldsFile(const QString& path, const QString& source = {}, const std::vector<OldSeedRow>& seed = {});

// Writes a history file ("History.dat") at `path` laid out as `layout`
// ("FHV1", "FHV2") holding `seed` (table "FileHistory").
Status makeOldHistoryFile(const QString& path, const QString& layout, const std::vector<OldSeedRow>& seed);

} // namespace zarn
