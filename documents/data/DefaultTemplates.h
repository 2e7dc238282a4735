#pragma once

#include <QString>
#include <QStringList>

#include "platform/Status.h"

namespace zarn {

// The Word templates that ship with Zarn, built beside the program (its
// "Templates" folder) and named by the default packs and the system record.
QStringList defaultTemplateNames();
QString shippedTemplatesFolder();

// Copies into the templates folder every default template it lacks; a
// template already there (perhaps the practice's own version) is kept.
Status installDefaultTemplates(const QString& templatesFolder, const QString& shipped = shippedTemplatesFolder());

} // namespace zarn
