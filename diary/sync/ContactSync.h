#pragma once

#include "diary/sync/RecordSync.h"
#include "dictionary/tables/Contact.h"

namespace zarn {

// Splits a street from the store at its first line break (CR LF, CR or LF):
// the first line and the rest, with the rest's own breaks kept.
std::pair<QString, QString> splitStreet(const QString& street);

// The practice's contacts with the store's address book, both ways. Active
// persons and firms are published; a contact made inactive, a party or a
// payee loses its item. The company of an item is linked to the firm of
// that name, made when there is none.
class ContactSyncClass final : public RecordSyncClass<Contact> {
public:
    ContactSyncClass(ThreadContext& ctx, automation::Object& control);

    QString RecordDescription(const Contact& c) override { return c.ContactName.trimmed(); }
    QString ItemDescription() override { return GetProperty(QStringLiteral("FullName")); }
    int GetSyncAction(const Contact& c, int proposed) override;
    void SetOutlookValues(Contact& c) override;
    void GetOutlookValues(Contact& c) override;
    Status storeExtras(Contact& c) override;
    Filter candidates() const override;
    bool sameMapped(const Contact& x, const Contact& y) const override;
    void keepUnchanged(const Contact& record, Contact& read) const override;

protected:
    QString recordsWord() const override { return QStringLiteral("contacts"); }

private:
    // Writes the street `property` joined from two lines of the fields
    // `field1` and `field2`, unless it holds them already.
    void putStreet(const char* property, const QString& line1, const QString& line2, const char* field1,
                   const char* field2);

    // The company of the item read last that has no firm yet.
    QString m_newCompany;
};

} // namespace zarn
