#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/MatterContact.h"

namespace zarn {

class ThreadContext;
struct Contact;

// Roles of a contact in a matter (MTC:Type).
namespace MatterRole {
constexpr uint8_t Correspondent = 0;
constexpr uint8_t Plaintiff = 1;
constexpr uint8_t Defendant = 2;
constexpr uint8_t CrossClaimant = 3;
constexpr uint8_t CrossDefendant = 4;
} // namespace MatterRole

// One contact link of a matter as a list shows it.
struct MatterContactRow {
    int32_t id = 0;        // its place in the list of its role, from 1
    MatterContact link;    // as it is to be stored
    QString name;          // the person's name
    QString title;         // the person's title
    QString firmName;      // the firm the person belongs to
    QString solicitorName; // the solicitor acting for a party
};

// The contact links of one matter while its form is open. Adding, removing,
// reordering and choosing solicitors change only this copy; the form hands
// the differences to its change set at Save, so they are written with the
// matter in one transaction (a new matter's links get its number when it is
// inserted) and Cancel writes nothing.
class MatterContactSet {
public:
    enum class Move : uint8_t { Moved, First, Last, Nothing };

    // The stored links of the matter; none for code 0. A failed read leaves
    // none and answers the failure.
    [[nodiscard]] Status load(ThreadContext& ctx, int32_t jobCode);
    // Reads the names shown again (after a contact was edited).
    [[nodiscard]] Status refreshNames(ThreadContext& ctx);

    // The links of a role in their order (MTC:MatterOrderKey); ids are places.
    std::vector<MatterContactRow> rows(uint8_t type) const;
    int count(uint8_t type) const;

    // A person at the end of a role's list, numbered one above the highest
    // order of the role; false (nothing added) when the person already holds it.
    bool add(uint8_t type, const Contact& person);
    // The row at `place` of a role; false when there is none.
    bool remove(uint8_t type, int place);
    // Swaps the row's order with its neighbour's in the same role.
    Move move(uint8_t type, int place, bool up);
    // A party's solicitor: a contact code and name, or 0 to remove it.
    bool setSolicitor(uint8_t type, int place, int32_t code, const QString& name);

    // Whether anything differs from what was loaded.
    bool isChanged() const;

    // The writes that make the stored links what this copy holds: removes of
    // dropped rows and of rows whose order moved, solicitor updates, then
    // inserts of new and moved rows with their orders. No row is ever parked
    // at a temporary order. With a valid pendingMatter the inserts take its
    // number when it is inserted; otherwise jobCode.
    void collectChanges(ChangeSet& changes, ChangeSet::Ref pendingMatter, int32_t jobCode) const;

private:
    struct Entry {
        MatterContactRow row;
        std::optional<MatterContact> stored; // as read, for a link that is stored
    };
    std::vector<Entry*> ofType(uint8_t type);
    std::vector<const Entry*> ofType(uint8_t type) const;
    [[nodiscard]] static Status describe(ThreadContext& ctx, MatterContactRow& row);

    std::vector<Entry> m_entries;
    std::vector<MatterContact> m_removed; // stored links dropped since loading
};

} // namespace zarn
