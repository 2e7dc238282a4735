#include "framework/windows/NameChoices.h"

#include <QComboBox>
#include <QListView>

namespace zarn {

void setNameChoices(QComboBox* box, const QStringList& names)
{
    const QString typed = box->currentText();
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (box->minimumContentsLength() == 0)
        box->setMinimumContentsLength(20);
    if (auto* list = qobject_cast<QListView*>(box->view()))
        list->setUniformItemSizes(true);
    box->clear();
    box->addItems(names);
    box->setCurrentText(typed);
}

} // namespace zarn
