/*
 * Gathers every table declaration into one fixed list and looks one up by label without regard to
 * case. The list is built on the first call to allTables, which calls each table() in list order
 * and so builds every TableDef then. The pointers it keeps are the addresses of those
 * function-local statics and stay valid for the rest of the program. findTable builds its label
 * hash from that list on its own first call, so its first lookup also builds the whole list. A new
 * table needs its header included here and its table() added to the list.
 */
#include "dictionary/tables/AllTables.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/AptmntExc.h"
#include "dictionary/tables/Authority.h"
#include "dictionary/tables/Chronology.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/DeletedOutlookItem.h"
#include "dictionary/tables/Documents.h"
#include "dictionary/tables/Emails.h"
#include "dictionary/tables/Estimate.h"
#include "dictionary/tables/EstimateItem.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Fields.h"
#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/FileList.h"
#include "dictionary/tables/GlobalMacro.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "dictionary/tables/Kit.h"
#include "dictionary/tables/KitItem.h"
#include "dictionary/tables/LabelDefinition.h"
#include "dictionary/tables/LabelTemplate.h"
#include "dictionary/tables/Lookups.h"
#include "dictionary/tables/Macro.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterAuthority.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/Rate.h"
#include "dictionary/tables/Receipt.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/TableLastChanged.h"
#include "dictionary/tables/TaskPack.h"
#include "dictionary/tables/TaskPackItem.h"
#include "dictionary/tables/Tasks.h"
#include "dictionary/tables/TextNote.h"
#include "dictionary/tables/Tips.h"
#include "dictionary/tables/Topic.h"
#include "dictionary/tables/Users.h"
#include "dictionary/tables/Version.h"
#include "dictionary/tables/WorkItems.h"
#include "dictionary/tables/WorkType.h"

#include <mutex>

#include <QHash>

#include "dictionary/TableDecl.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/AptmntExc.h"
#include "dictionary/tables/Authority.h"
#include "dictionary/tables/Chronology.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/DeletedOutlookItem.h"
#include "dictionary/tables/Documents.h"
#include "dictionary/tables/Emails.h"
#include "dictionary/tables/Estimate.h"
#include "dictionary/tables/EstimateItem.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Fields.h"
#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/FileList.h"
#include "dictionary/tables/GlobalMacro.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "dictionary/tables/Kit.h"
#include "dictionary/tables/KitItem.h"
#include "dictionary/tables/LabelDefinition.h"
#include "dictionary/tables/LabelTemplate.h"
#include "dictionary/tables/Lookups.h"
#include "dictionary/tables/Macro.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterAuthority.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/Rate.h"
#include "dictionary/tables/Receipt.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/TableLastChanged.h"
#include "dictionary/tables/TaskPack.h"
#include "dictionary/tables/TaskPackItem.h"
#include "dictionary/tables/Tasks.h"
#include "dictionary/tables/TextNote.h"
#include "dictionary/tables/Tips.h"
#include "dictionary/tables/Topic.h"
#include "dictionary/tables/Users.h"
#include "dictionary/tables/Version.h"
#include "dictionary/tables/WorkItems.h"
#include "dictionary/tables/WorkType.h"

namespace zarn {

// The entries are addresses of the TableDef objects each table() returns. A table left off this
// list is neither returned here nor found by findTable, since the label hash is filled only from
// this list.
const std::vector<const TableDef*>& allTables()
{
    // One line per declaration; aliases after the table they alias.
    static const std::vector<const TableDef*> tables = {
        // Practice and administration
        &System::table(),
        &Users::table(),
        &Version::table(),
        &Lookups::table(),
        &TableLastChanged::table(),
        &DeletedOutlookItem::table(),
        // Side files
        &Fields::table(),
        &Tips::table(),
        &FileHistory::table(),
        &FileList::table(),
        // Contacts and matters
        &Contact::table(),
        &Person::table(),
        &Solicitor::table(),
        &Matter::table(),
        &Matter1::table(),
        &MatterContact::table(),
        // Tables declared elsewhere go below this line.
        // Documents
        &Documents::table(),
        &Emails::table(),
        &Macro::table(),
        &GlobalMacro::table(),
        &Kit::table(),
        &KitItem::table(),
        &TextNote::table(),
        &LabelDefinition::table(),
        &LabelTemplate::table(),
        // Diary and tasks
        &Appointment::table(),
        &Appointment1::table(),
        &AptmntExc::table(),
        &Tasks::table(),
        &TaskPack::table(),
        &TaskPackItem::table(),
        // Chronology, estimates and authorities
        &Chronology::table(),
        &Estimate::table(),
        &EstimateItem::table(),
        &Authority::table(),
        &Authority1::table(),
        &MatterAuthority::table(),
        &Topic::table(),
        &Topic1::table(),
        // Work, invoices and receipts
        &WorkItems::table(),
        &WorkItems1::table(),
        &Invoice::table(),
        &Invoice1::table(),
        &Receipt::table(),
        &ReceiptAllocation::table(),
        &Rate::table(),
        &WorkType::table(),
        // Money and ledger
        &Income::table(),
        &Expenditure::table(),
        &Account::table(),
        &Account1::table(),
        &Journal::table(),
        &JournalItem::table(),
    };
    // Returns the same static vector each time; it is const, so callers can only read it, and its
    // order is the order written above.
    return tables;
}

// Looks up the case-folded label in a hash built once from allTables, so "account1", "ACCOUNT1"
// and "Account1" all return &Account1::table().
const TableDef* findTable(QStringView label)
{
    // The lambda runs once, during the static's thread-safe initialisation on the first findTable
    // call; later calls only read the finished hash.
    static const QHash<QString, const TableDef*> byLabel = [] {
        QHash<QString, const TableDef*> h;
        // Keys are case-folded labels. QHash::insert replaces the value of a key already present,
        // so if two labels fold to the same key, the one later in allTables wins.
        for (const TableDef* t : allTables())
            h.insert(t->label().toCaseFolded(), t);
        return h;
    }();
    // The view is copied into a QString because the hash keys are QString; a label with no table
    // gives nullptr, the default passed to value().
    return byLabel.value(label.toString().toCaseFolded(), nullptr);
}

} // namespace zarn
