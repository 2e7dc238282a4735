#include "framework/windows/NameChoices.h"

#include <QComboBox>
#include <QListView>
#include <QStringListModel>

namespace zarn {

void setNameChoices(QComboBox* box, const QStringList& names)
{
    const QString typed = box->currentText();
    // A list of texts rather than an item each: tens of thousands of names go
    // in as one copy of the list.
    auto* model = qobject_cast<QStringListModel*>(box->model());
    if (!model) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        if (box->minimumContentsLength() == 0)
            box->setMinimumContentsLength(20);
        model = new QStringListModel(box);
        box->setModel(model);
        if (auto* list = qobject_cast<QListView*>(box->view()))
            list->setUniformItemSizes(true);
    }
    model->setStringList(names);
    box->setCurrentText(typed);
}

} // namespace zarn
