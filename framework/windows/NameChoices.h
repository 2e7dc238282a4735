#pragma once

#include <QStringList>

class QComboBox;

namespace zarn {

// The choices of an editable box of names (payees, payors), put in at once;
// the text typed in it stays. Neither the box's width nor its drop list
// measures every name: a practice may offer tens of thousands.
void setNameChoices(QComboBox* box, const QStringList& names);

} // namespace zarn
