#pragma once

#include <optional>
#include <vector>

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/Kit.h"
#include "dictionary/tables/KitItem.h"
#include "framework/windows/AppFormManager.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace zarn {

// "Pack Item": one template of a document pack, a Word template (its file,
// "<Templates>/..." when it lies in the templates folder) or an e-mail
// template (its name). The item is the pack form's to keep: the form writes
// nothing, and refuses a template or an order that another item of the pack
// already has, as the keys of the table would.
class UpdatePackItem final : public AppFormManager {
    Q_OBJECT

public:
    // others: the pack's other items, as the pack form holds them.
    UpdatePackItem(ThreadContext& ctx, const KitItem& item, std::vector<KitItem> others, QWidget* parent = nullptr);
    ~UpdatePackItem() override;

    Level Init() override;
    const KitItem& record() const { return m_record; }

    QComboBox* typeBox() const { return m_type; }
    QTabWidget* sheet() const { return m_sheet; }
    QLineEdit* templateEntry() const { return m_file; }
    QComboBox* emailBox() const { return m_email; }
    QSpinBox* copiesBox() const { return m_copies; }
    QSpinBox* orderBox() const { return m_order; }
    QCheckBox* promptBox() const { return m_prompt; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    Status validateFields() override;

private:
    void takeSave();
    void chooseTemplate();

    KitItem m_record;
    std::vector<KitItem> m_others;
    QComboBox* m_type;
    QTabWidget* m_sheet;
    QLineEdit* m_file;
    QComboBox* m_email;
    QSpinBox* m_copies;
    QSpinBox* m_order;
    QCheckBox* m_prompt;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

// "Document Pack": a pack's context and name and the list of its items. The
// pack and its items are saved together: a new pack and the items added to it
// are written in one transaction at Save, the items taking the pack's number,
// and Cancel writes nothing of either. The request comes in the context's
// GlobalRequest (insert, change, delete or view).
class UpdatePack final : public AppFormManager {
    Q_OBJECT

public:
    UpdatePack(ThreadContext& ctx, const Kit& record, QWidget* parent = nullptr);
    ~UpdatePack() override;

    Level Init() override;
    const Kit& record() const { return m_record; }
    // The items as the form holds them, in order.
    std::vector<KitItem> items() const;

    QComboBox* contextBox() const { return m_context; }
    QLineEdit* nameEntry() const { return m_name; }
    QTreeWidget* itemList() const { return m_list; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    Status collectChanges(ChangeSet& changes) override;
    void changesSaved(ChangeSet& changes) override;
    // The items added, changed or taken out count as typed.
    bool fieldsChanged() const override;

private:
    struct Item {
        KitItem rec;
        std::optional<KitItem> stored; // as read, for an item already written
    };

    void showItems(int select = -1);
    void editItem(Request request);
    void deleteItem();
    void takeSave();
    int currentItem() const;

    Kit m_record;
    Kit m_read;
    ChangeSet::Ref m_ref;
    std::vector<Item> m_items;
    std::vector<KitItem> m_removed; // written items taken out of the pack
    QComboBox* m_context;
    QLineEdit* m_name;
    QTreeWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

} // namespace zarn
