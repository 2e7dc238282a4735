/*
 * Builds, once per process, the catalogue of record layouts that older data file versions and the
 * history file used, and turns any of them into a TableShape that the conversion can set against
 * the current one or read from. Each layout is written through Builder, which appends fields,
 * nested byte groups, raw byte blocks, memos and keys in record order. A later layout of a table
 * is often made by copying an earlier one and dropping, inserting, resizing or renaming parts.
 * makeCatalogue gathers every layout into one vector that oldLayouts keeps in a function-local
 * static, and oldLayout looks a layout up there by name. fieldBytes, recordBytes and
 * groupFieldBytes recount sizes from the fields, so they can be checked against the stated sizes,
 * and oldShape maps fields, memos and keys onto columns and key column indices.
 */
#include "conversion/engine/OldLayouts.h"

#include <QSet>

#include "dictionary/tables/AllTables.h"

namespace zarn {

namespace {

// Key attributes as the layouts state them.
enum KeyFlag : unsigned { Primary = 1, Unique = 2, Dup = 0, Opt = 4, CaseSensitive = 8 };

// Writes a layout in record order.
class Builder {
public:
    // The name and table are taken as Latin-1. `bytes` is the record size as the layout states it;
    // it is kept apart from what the fields add up to, which recordBytes counts again, so a
    // mistyped field size shows up as a difference between the two.
    Builder(const char* name, const char* table, int bytes)
    {
        m_l.name = QString::fromLatin1(name);
        m_l.table = QString::fromLatin1(table);
        m_l.statedBytes = bytes;
    }
    // Starts a derived layout from a finished one, copying its fields, groups, blocks, memos,
    // keys, stored name and stated size. No group is open afterwards, because m_open starts empty;
    // edits such as renamed or withoutField then change the copy, and the source stays as it was.
    explicit Builder(OldLayout from) : m_l(std::move(from)) {}

    Builder& byte(const char* n) { return add(n, FieldKind::Byte); }
    Builder& shortInt(const char* n) { return add(n, FieldKind::Short); }
    Builder& lng(const char* n) { return add(n, FieldKind::Long); }
    // `size` is the field's width in bytes, which fieldBytes returns unchanged for text.
    Builder& str(const char* n, int size) { return add(n, FieldKind::Text, size); }
    // A decimal keeps a size of 0. Its width comes from the precision alone (precision / 2 + 1 in
    // fieldBytes), so dec(13, 2) takes 7 bytes, dec(11, 2) takes 6, dec(9, 2) takes 5 and dec(7,
    // 2) takes 4.
    Builder& dec(const char* n, int precision, int scale) { return add(n, FieldKind::Decimal, 0, precision, scale); }
    // Opens a group whose first field is the next one added. The index is pushed onto m_open
    // before the group is appended, so it equals the group's position. The stack lets groups nest:
    // SYSV9 opens ADDRESSGROUP, then STREETADDRESSGROUP inside it, and each end() closes the
    // innermost one. `bytes` is the group's stated size, which groupFieldBytes can recount from
    // its fields.
    Builder& group(const char* n, int bytes)
    {
        m_open.push_back(int(m_l.groups.size()));
        m_l.groups.push_back({QString::fromLatin1(n), bytes, int(m_l.fields.size()), 0});
        return *this;
    }
    // Closes the innermost open group, so that its fields are the half-open range [first, last).
    // Every end() must follow a group() that is still open; on an empty stack, back() has no
    // element to return. A group opened with no fields before its end() gets first equal to last.
    Builder& end()
    {
        m_l.groups[m_open.back()].last = int(m_l.fields.size());
        m_open.pop_back();
        return *this;
    }
    // Bytes of the record that belong to no field. They count in recordBytes but never become
    // columns. SYSV5 and SYSV52 both state 6973 bytes; one holds block(96), the other a 4-byte
    // TRACKDOCUMENTS and block(92).
    Builder& block(int bytes)
    {
        m_l.blocks.push_back(bytes);
        return *this;
    }
    // Memos are kept apart from the fields. They add nothing to recordBytes, and oldShape turns
    // them into Memo columns placed after every field column.
    Builder& memo(const char* n, int size)
    {
        m_l.memos.push_back({QString::fromLatin1(n), size});
        return *this;
    }
    // A field name starting with '-' is descending; the '-' is stripped and the flag is stored at
    // the same position. Dup is 0, so "Dup | Opt" is just Opt, and Dup alone sets no flag at all.
    // The field names are not checked here: oldShape asserts that each one names a column of the
    // layout.
    Builder& key(const char* n, std::initializer_list<const char*> fields, unsigned flags)
    {
        OldKey k;
        k.name = QString::fromLatin1(n);
        for (const char* f : fields) {
            QString name = QString::fromLatin1(f);
            const bool desc = name.startsWith(QLatin1Char('-'));
            k.fields.push_back(desc ? name.mid(1) : name);
            k.descending.push_back(desc);
        }
        k.primary = flags & Primary;
        // Primary forces unique, so a key marked only Primary, such as FHV1's FILEHISTORYKEY, is
        // unique as well.
        k.unique = (flags & Unique) || k.primary;
        k.opt = flags & Opt;
        k.caseSensitive = flags & CaseSensitive;
        m_l.keys.push_back(std::move(k));
        return *this;
    }

    // Changes for a layout described by reference to another.
    Builder& renamed(const char* name, int bytes)
    {
        m_l.name = QString::fromLatin1(name);
        m_l.statedBytes = bytes;
        return *this;
    }
    // Removes the first field of that name and shifts group bounds so every group keeps the same
    // fields. A missing name changes nothing.
    Builder& withoutField(const char* n)
    {
        const QString name = QString::fromLatin1(n);
        for (std::size_t i = 0; i < m_l.fields.size(); ++i)
            if (m_l.fields[i].name == name) {
                m_l.fields.erase(m_l.fields.begin() + std::ptrdiff_t(i));
                for (OldGroup& g : m_l.groups) {
                    // The test is ">" rather than ">=": a group that starts at the removed field
                    // keeps its first index, which now names the field that followed. Example:
                    // with a group [3, 6), removing field 3 gives [3, 5), and removing field 1
                    // gives [2, 5).
                    if (g.first > int(i))
                        --g.first;
                    if (g.last > int(i))
                        --g.last;
                }
                break;
            }
        return *this;
    }
    // Removes a group together with all of its fields, then closes the gap in the other groups'
    // bounds. TSKV8 drops SYNCHRONISINGINFO this way: its five fields, 271 bytes, go with it.
    Builder& withoutGroup(const char* n)
    {
        const QString name = QString::fromLatin1(n);
        for (std::size_t i = 0; i < m_l.groups.size(); ++i)
            if (m_l.groups[i].name == name) {
                const OldGroup g = m_l.groups[i];
                m_l.groups.erase(m_l.groups.begin() + std::ptrdiff_t(i));
                // The group's fields are the range [first, last), so the group's own bounds give
                // the erase range directly.
                m_l.fields.erase(m_l.fields.begin() + g.first, m_l.fields.begin() + g.last);
                // Example: removing SYNCHRONISINGINFO, which spans [10, 15), gives a gone of 5, so
                // a group at [15, 20) moves to [10, 15).
                const int gone = g.last - g.first;
                for (OldGroup& o : m_l.groups) {
                    // ">=" because a group starting exactly at g.last came right after the removed
                    // one. A group enclosing the removed one whose last equals g.last also shrinks
                    // by `gone`.
                    if (o.first >= g.last)
                        o.first -= gone;
                    if (o.last >= g.last)
                        o.last -= gone;
                }
                break;
            }
        return *this;
    }
    // Keeps the first n keys in declared order, so derived layouts depend on that order. TSKV8
    // keeps TASKKEY, MATTERDATEKEY and DUEDATEKEY, the three keys declared before those naming
    // USERCODE or the synchronising fields, which it has removed.
    Builder& firstKeys(std::size_t n)
    {
        m_l.keys.resize(n);
        return *this;
    }
    // Drops every key of that name; no match leaves the keys as they were.
    Builder& withoutKey(const char* n)
    {
        const QString name = QString::fromLatin1(n);
        std::erase_if(m_l.keys, [&](const OldKey& k) { return k.name == name; });
        return *this;
    }
    // Sets unique on each key of that name and leaves primary and opt alone. AUTV11 differs from
    // AUTV13 only in this, so both state 1542 bytes.
    Builder& keyUnique(const char* n)
    {
        for (OldKey& k : m_l.keys)
            if (k.name == QLatin1String(n))
                k.unique = true;
        return *this;
    }
    // Resizes each field of that name. The stated size is not recomputed, so renamed must give the
    // new one: AUTV8 cuts WEBADDRESS from 1024 to 255 bytes, and 1542 - 769 = 773.
    Builder& fieldSize(const char* n, int size)
    {
        for (OldField& f : m_l.fields)
            if (f.name == QLatin1String(n))
                f.size = size;
        return *this;
    }
    // Inserts after the first field named `after`; nothing happens when there is none. The new
    // field carries only a name, kind and size, so it suits text and integer kinds rather than
    // decimals.
    Builder& insertAfter(const char* after, const char* n, FieldKind kind, int size)
    {
        for (std::size_t i = 0; i < m_l.fields.size(); ++i)
            if (m_l.fields[i].name == QLatin1String(after)) {
                m_l.fields.insert(m_l.fields.begin() + std::ptrdiff_t(i) + 1, {QString::fromLatin1(n), kind, size});
                // A group whose last field is `after` (last == i + 1) grows to take in the new
                // field, and groups starting later move up by one. Example: inserting after field
                // 4 turns a group [2, 5) into [2, 6) and a group [5, 8) into [6, 9).
                for (OldGroup& g : m_l.groups) {
                    if (g.first > int(i))
                        ++g.first;
                    if (g.last > int(i))
                        ++g.last;
                }
                break;
            }
        return *this;
    }

    // Returns a copy, so the builder can go on to describe further layouts. Groups still open are
    // not checked here.
    OldLayout done() const { return m_l; }

private:
    // Size, precision and scale default to 0, which fits the byte, short and long fields; their
    // widths come from the kind alone in fieldBytes.
    Builder& add(const char* n, FieldKind kind, int size = 0, int precision = 0, int scale = 0)
    {
        m_l.fields.push_back({QString::fromLatin1(n), kind, size, precision, scale});
        return *this;
    }

    OldLayout m_l;
    std::vector<int> m_open;
};

// The Documents layouts of versions 7, 9, 10 and 11, newest first.
void documents(std::vector<OldLayout>& out)
{
    const OldLayout v11 =
        Builder("DOCV11", "Documents", 1890)
            .lng("DOCUMENTID")
            .str("CONTEXT", 20)
            .lng("CONTEXTID")
            .lng("JOBCODE")
            .byte("DOCUMENTCLASS")
            .str("TEMPLATENAME", 255)
            .byte("DOCUMENTTYPE")
            .str("DOCUMENTNAME", 1024)
            .str("DOCUMENTAUTHOR", 50)
            .str("DOCUMENTRECIPIENTS", 255)
            .str("KEYWORDS", 255)
            .lng("DOCUMENTNUMBER")
            .str("USERID", 5)
            .lng("GENERATEDATE")
            .lng("GENERATETIME")
            .key("DOCUMENTKEY", {"DOCUMENTID"}, Primary | Unique | Opt)
            .key("JOBKEY", {"JOBCODE", "DOCUMENTCLASS", "GENERATEDATE", "GENERATETIME"}, Dup | Opt)
            .key("CONTEXTKEY", {"CONTEXT", "CONTEXTID", "DOCUMENTCLASS", "GENERATEDATE", "GENERATETIME"}, Dup)
            .memo("DESCRIPTION", 64000)
            .done();
    out.push_back(v11);
    // DOCV10 is DOCV11 without JOBCODE and without JOBKEY, the one key that named it. The 4 bytes
    // of the Long make 1890 - 4 = 1886.
    out.push_back(Builder(v11).renamed("DOCV10", 1886).withoutField("JOBCODE").withoutKey("JOBKEY").done());
    out.push_back(Builder("DOCV9", "Documents", 552)
                      .lng("DOCUMENTID")
                      .str("CONTEXT", 20)
                      .lng("CONTEXTID")
                      .byte("DOCUMENTTYPE")
                      .str("TEMPLATENAME", 255)
                      .str("DOCUMENTNAME", 255)
                      .str("USERID", 5)
                      .lng("GENERATEDATE")
                      .lng("GENERATETIME")
                      .key("DOCUMENTKEY", {"DOCUMENTID"}, Primary | Unique | Opt)
                      .key("CONTEXTKEY", {"CONTEXT", "CONTEXTID", "DOCUMENTTYPE", "GENERATEDATE", "GENERATETIME"}, Dup)
                      .memo("DESCRIPTION", 64000)
                      .done());
    out.push_back(Builder("DOCV7", "Documents", 291)
                      .lng("DOCUMENTID")
                      .str("CONTEXT", 20)
                      .lng("CONTEXTID")
                      .str("TEMPLATENAME", 255)
                      .lng("GENERATEDATE")
                      .lng("GENERATETIME")
                      .key("DOCUMENTKEY", {"DOCUMENTID"}, Primary | Unique | Opt)
                      .key("CONTEXTKEY", {"CONTEXT", "CONTEXTID"}, Dup)
                      .done());
}

// Counting AUTV13: 4 + 255 + 255 + 1024 + 4 = 1542, which is what recordBytes returns; the two
// memos add nothing.
void authority(std::vector<OldLayout>& out)
{
    const OldLayout v13 = Builder("AUTV13", "Authority", 1542)
                              .lng("AUTHORITYCODE")
                              .str("AUTHORITY", 255)
                              .str("CITATION", 255)
                              .str("WEBADDRESS", 1024)
                              .lng("TOPICCODE")
                              .key("AUTHORITYKEY", {"AUTHORITYCODE"}, Primary | Unique)
                              .key("TOPICKEY", {"TOPICCODE", "AUTHORITY"}, Unique)
                              .key("AUTHORITYNAMEKEY", {"AUTHORITY"}, Dup)
                              .memo("REFERENCE", 1000)
                              .memo("COMMENT", 10000)
                              .done();
    out.push_back(v13);
    const OldLayout v11 = Builder(v13).renamed("AUTV11", 1542).keyUnique("AUTHORITYNAMEKEY").done();
    out.push_back(v11);
    // Derived from AUTV11 rather than AUTV13, so AUTHORITYNAMEKEY stays unique in AUTV8 too.
    out.push_back(Builder(v11).renamed("AUTV8", 773).fieldSize("WEBADDRESS", 255).done());
}

// Appends the synchronising group wherever the builder stands: four Longs (16 bytes) and a
// 255-byte text make the stated 271. MATV12, TSKV9 and CONV9 use it, and TSKV8 and CONV8 drop it
// again by name.
Builder& synchronisingInfo(Builder& b)
{
    return b.group("SYNCHRONISINGINFO", 271)
        .lng("CREATEDDATE")
        .lng("CREATEDTIME")
        .lng("MODIFIEDDATE")
        .lng("MODIFIEDTIME")
        .str("OUTLOOKENTRYID", 255)
        .end();
}

// 70 + 255 + 20 + 5 × 100 = 845, the stated size. MATV12 and MATV9 both take this group.
Builder& legalDetails(Builder& b)
{
    return b.group("LEGALDETAILS", 845)
        .str("MATTERNO", 70)
        .str("CLIENTNAME", 255)
        .str("MATTERTYPE", 20)
        .str("COURT", 100)
        .str("DIVISION", 100)
        .str("COURTLIST", 100)
        .str("REGISTRY", 100)
        .str("CLIENTSTATUS", 100)
        .end();
}

void matter(std::vector<OldLayout>& out)
{
    // MATV12's 1507 bytes: 349 bytes of plain fields (the three decimals of precision 9 take 5
    // bytes each), 42 for SUMMARYTOTALS (six decimals of 7), 845 for LEGALDETAILS and 271 for
    // SYNCHRONISINGINFO.
    Builder b("MATV12", "Matter", 1507);
    b.lng("JOBCODE")
        .str("MATTER", 255)
        .lng("FIRMCODE")
        .str("REFERENCE", 25)
        .str("SHORTNAME", 30)
        .lng("DATE")
        .str("BILLINGMETHOD", 1)
        .dec("RATEPERHOUR", 9, 2)
        .dec("RATEPERDAY", 9, 2)
        .dec("FIXEDRATE", 9, 2)
        .lng("FEEAGREEMENTDATE")
        .lng("COMPLETEDDATE")
        .byte("ACTIVE")
        .byte("GSTTYPE")
        .byte("ONCHARGEDISBURSEMENTGST")
        .group("SUMMARYTOTALS", 42)
        .dec("RECEIVEDVALUE", 13, 2)
        .dec("INVOICEDVALUE", 13, 2)
        .dec("UNBILLEDVALUE", 13, 2)
        .dec("TOTALVALUE", 13, 2)
        .dec("ESTIMATEFROMTOTAL", 13, 2)
        .dec("ESTIMATETOTOTAL", 13, 2)
        .end();
    legalDetails(b);
    synchronisingInfo(b);
    b.key("CODEKEY", {"JOBCODE"}, Primary | Unique)
        .key("ACTIVEKEY", {"ACTIVE", "SHORTNAME"}, Dup)
        .key("DATEKEY", {"DATE"}, Dup | Opt)
        .key("FIRMKEY", {"FIRMCODE", "JOBCODE"}, Dup)
        .key("MATTERKEY", {"MATTER"}, Dup)
        .key("SHORTNAMEKEY", {"SHORTNAME"}, Unique | Opt)
        .key("OUTLOOKENTRYIDKEY", {"OUTLOOKENTRYID"}, Dup)
        .key("DATECREATEDKEY", {"CREATEDDATE", "CREATEDTIME"}, Dup)
        .key("DATEMODIFIEDKEY", {"MODIFIEDDATE", "MODIFIEDTIME"}, Dup)
        .memo("NOTES", 10000);
    const OldLayout v12 = b.done();
    out.push_back(v12);
    // Dropping COMPLETEDDATE, a 4-byte Long, gives 1507 - 4 = 1503. The keys need no change, since
    // none of them names that field.
    out.push_back(Builder(v12).renamed("MATV10", 1503).withoutField("COMPLETEDDATE").done());

    // Written anew rather than derived: in version 9 NOTES is a 255-byte text field, not a memo,
    // the value fields stand in a different order, and there is neither SUMMARYTOTALS nor
    // SYNCHRONISINGINFO.
    Builder v9("MATV9", "Matter", 1473);
    v9.lng("JOBCODE")
        .str("MATTER", 255)
        .lng("FIRMCODE")
        .str("REFERENCE", 25)
        .str("SHORTNAME", 30)
        .str("NOTES", 255)
        .lng("DATE")
        .str("BILLINGMETHOD", 1)
        .dec("RATEPERHOUR", 9, 2)
        .dec("RATEPERDAY", 9, 2)
        .dec("FIXEDRATE", 9, 2)
        .dec("TOTALVALUE", 13, 2)
        .dec("INVOICEDVALUE", 13, 2)
        .dec("RECEIVEDVALUE", 13, 2)
        .dec("ESTIMATEFROMTOTAL", 13, 2)
        .lng("FEEAGREEMENTDATE")
        .byte("ACTIVE")
        .byte("GSTTYPE")
        .byte("ONCHARGEDISBURSEMENTGST");
    legalDetails(v9);
    OldLayout nine = v9.done();
    // The builder added no keys, so the first six of MATV12's keys are copied in, CODEKEY to
    // SHORTNAMEKEY. The keys after them name the synchronising fields, which version 9 lacks.
    nine.keys.assign(v12.keys.begin(), v12.keys.begin() + 6);
    out.push_back(nine);
}

void estimateItem(std::vector<OldLayout>& out)
{
    // Counting it: three Longs (12), QUANTITYFROM (4), a 1-byte text, three decimals of 13 (21),
    // QUANTITYTO (4), a 1-byte text, PRICETO at precision 7 (4) and two decimals of 13 (14) make
    // 61.
    out.push_back(Builder("ESIV13", "EstimateItem", 61)
                      .lng("ESTIMATECODE")
                      .lng("ESTIMATEITEMCODE")
                      .lng("ORDER")
                      .dec("QUANTITYFROM", 7, 2)
                      .str("QUANTITYTYPEFROM", 1)
                      .dec("PRICEFROM", 13, 2)
                      .dec("GSTFROM", 13, 2)
                      .dec("PRICEINCGSTFROM", 13, 2)
                      .dec("QUANTITYTO", 7, 2)
                      .str("QUANTITYTYPETO", 1)
                      .dec("PRICETO", 7, 2)
                      .dec("GSTTO", 13, 2)
                      .dec("PRICEINCGSTTO", 13, 2)
                      .key("ESTIMATEITEMKEY", {"ESTIMATEITEMCODE"}, Primary | Unique)
                      .key("ESTIMATEORDERKEY", {"ESTIMATECODE", "ORDER"}, Dup)
                      .memo("SERVICE", 10000)
                      .done());
}

void tasks(std::vector<OldLayout>& out)
{
    // 56 bytes of own fields plus the 271-byte synchronising group make the stated 327.
    Builder b("TSKV9", "Tasks", 327);
    b.lng("TASKCODE")
        .lng("JOBCODE")
        .lng("USERCODE")
        .lng("DUEDATE")
        .str("STATUS", 25)
        .lng("STARTDATE")
        .byte("PRIORITY")
        .byte("PERCENTCOMPLETE")
        .lng("REMINDERDATE")
        .lng("REMINDERTIME")
        .byte("REMINDER");
    synchronisingInfo(b);
    b.key("TASKKEY", {"TASKCODE"}, Primary | Unique)
        .key("MATTERDATEKEY", {"JOBCODE", "DUEDATE"}, Dup)
        .key("DUEDATEKEY", {"DUEDATE"}, Dup | Opt)
        .key("OUTLOOKENTRYIDKEY", {"USERCODE", "OUTLOOKENTRYID"}, Dup | Opt)
        .key("OUTLOOKCREATEDKEY", {"USERCODE", "CREATEDDATE", "CREATEDTIME"}, Dup | Opt)
        .key("OUTLOOKMODIFEDKEY", {"USERCODE", "MODIFIEDDATE", "MODIFIEDTIME"}, Dup | Opt)
        .memo("DESCRIPTION", 10000);
    const OldLayout v9 = b.done();
    out.push_back(v9);
    // 327 - 4 (USERCODE) - 271 (SYNCHRONISINGINFO) = 52. firstKeys(3) then keeps only the keys
    // that name neither of them.
    out.push_back(
        Builder(v9).renamed("TSKV8", 52).withoutField("USERCODE").withoutGroup("SYNCHRONISINGINFO").firstKeys(3).done());
}

void contact(std::vector<OldLayout>& out)
{
    // All groups of CONV9 sit at the top level; each one's stated size matches the sum of its
    // fields, such as PARENTGROUP's 4 + 1 = 5.
    Builder b("CONV9", "Contact", 1612);
    b.lng("CONTACTCODE")
        .byte("CONTACTTYPE")
        .lng("USERCODE")
        .group("PARENTGROUP", 5)
        .lng("COMPANYCONTACTCODE")
        .byte("USEPARENTADDRESS")
        .end()
        .group("CONTACTGROUP", 250)
        .str("CONTACTNAME", 100)
        .str("SALUTATION", 100)
        .str("TITLE", 50)
        .end()
        .group("STREETGROUP", 280)
        .str("ADDRESS1", 100)
        .str("ADDRESS2", 100)
        .str("SUBURB", 50)
        .str("STATE", 20)
        .str("POSTCODE", 10)
        .end()
        .group("POSTALGROUP", 281)
        .byte("SAMEASSTREET")
        .str("POSTALADDRESS1", 100)
        .str("POSTALADDRESS2", 100)
        .str("POSTALSUBURB", 50)
        .str("POSTALSTATE", 20)
        .str("POSTALPOSTCODE", 10)
        .end()
        .group("DXGROUP", 40)
        .str("DX", 10)
        .str("DXSUBURB", 30)
        .end()
        .group("PHONEGROUP", 100)
        .str("PHONE", 20)
        .str("PHONE2", 20)
        .str("FAX", 20)
        .str("FAX2", 20)
        .str("MOBILE", 20)
        .end()
        .group("WEBGROUP", 315)
        .str("EMAIL", 60)
        .str("WEBADDRESS", 255)
        .end()
        .group("LEGALNUMBERS", 60)
        .str("ACN", 20)
        .str("ABN", 20)
        .str("PRACTICINGCERTIFICATENO", 20)
        .end()
        .byte("ACTIVE");
    synchronisingInfo(b);
    b.key("CODEKEY", {"CONTACTCODE"}, Primary | Unique)
        .key("ACTIVEKEY", {"ACTIVE", "CONTACTNAME"}, Dup)
        .key("CONTACTKEY", {"CONTACTNAME"}, Dup | Opt)
        .key("CONTACTTYPEKEY", {"CONTACTTYPE", "CONTACTNAME"}, Dup | Opt)
        .key("COMPANYCONTACTKEY", {"COMPANYCONTACTCODE", "CONTACTNAME"}, Dup | Opt)
        .key("OUTLOOKENTRYIDKEY", {"USERCODE", "OUTLOOKENTRYID"}, Dup | Opt)
        .key("DATECREATEDKEY", {"USERCODE", "CREATEDDATE", "CREATEDTIME"}, Dup | Opt)
        .key("DATEMODIFIEDKEY", {"USERCODE", "MODIFIEDDATE", "MODIFIEDTIME"}, Dup | Opt)
        .memo("NOTES", 10000);
    const OldLayout v9 = b.done();
    out.push_back(v9);
    // Derived the same way as TSKV8: 1612 - 4 - 271 = 1337. The five keys kept are those declared
    // before the first one naming USERCODE.
    out.push_back(Builder(v9)
                      .renamed("CONV8", 1337)
                      .withoutField("USERCODE")
                      .withoutGroup("SYNCHRONISINGINFO")
                      .firstKeys(5)
                      .done());
}

// Version 9's Chronology, WorkItems and System layouts.
void chronologyWorkSystem(std::vector<OldLayout>& out)
{
    out.push_back(Builder("CHRV9", "Chronology", 856)
                      .lng("JOBCODE")
                      .lng("CHRONOLOGYCODE")
                      .lng("DATEFROM")
                      .lng("TIMEFROM")
                      .lng("DATETO")
                      .lng("TIMETO")
                      .str("FORMAT", 1)
                      .str("TOPIC", 20)
                      .byte("PRIVILEGED")
                      .str("BRIEFPAGENO", 5)
                      .str("REFERENCE", 255)
                      .str("COMMENT", 255)
                      .str("WITNESSES", 255)
                      .str("EVENTAGREED", 40)
                      .key("CHRONOLOGYDATEKEY", {"JOBCODE", "DATEFROM", "TIMEFROM"}, Dup)
                      .key("CHRONOLOGYKEY", {"CHRONOLOGYCODE"}, Primary | Unique)
                      .memo("ADDITIONALTEXT", 10000)
                      .done());
    out.push_back(Builder("WKIV9", "WorkItems", 80)
                      .lng("JOBCODE")
                      .lng("WORKITEMCODE")
                      .byte("ITEMTYPE")
                      .lng("ITEMDATE")
                      .str("FEEEARNER", 10)
                      .str("FEETYPE", 10)
                      .dec("QUANTITY", 11, 2)
                      .str("QUANTITYTYPE", 1)
                      .dec("PRICE", 11, 2)
                      .dec("GST", 11, 2)
                      .dec("PRICEINCGST", 11, 2)
                      .dec("GSTCHARGED", 11, 2)
                      .dec("PRICECHARGED", 11, 2)
                      .dec("PRICEINCGSTCHARGED", 11, 2)
                      .lng("INVOICECODE")
                      .key("CODEKEY", {"WORKITEMCODE"}, Primary | Unique)
                      .key("INVOICEDATEKEY", {"INVOICECODE", "ITEMDATE"}, Dup)
                      .key("MATTERDATEKEY", {"JOBCODE", "ITEMDATE"}, Dup)
                      .key("DATEKEY", {"ITEMDATE"}, Dup)
                      .key("TYPEDATEKEY", {"ITEMTYPE", "ITEMDATE"}, Dup | Opt)
                      .memo("ADDITIONALTEXT", 10000)
                      .memo("COMMENT", 10000)
                      .done());
    // Groups nest here. ADDRESSGROUP's 618 is its three inner groups, 280 + 280 + 58. The record
    // adds up to 9054: 100 + 255 + 618 + 280 + 7582 + 54, then block(47), REGIONALGROUP's 114 and
    // FEEEARNERS' 4.
    out.push_back(Builder("SYSV9", "System", 9054)
                      .str("BARRISTERSNAME", 100)
                      .str("CHAMBERS", 255)
                      .group("ADDRESSGROUP", 618)
                      .group("STREETADDRESSGROUP", 280)
                      .str("ADDRESS1", 100)
                      .str("ADDRESS2", 100)
                      .str("SUBURB", 50)
                      .str("STATE", 20)
                      .str("POSTCODE", 10)
                      .end()
                      .group("POSTALADDRESSGROUP", 280)
                      .str("POSTALADDRESS1", 100)
                      .str("POSTALADDRESS2", 100)
                      .str("POSTALSUBURB", 50)
                      .str("POSTALSTATE", 20)
                      .str("POSTALPOSTCODE", 10)
                      .end()
                      .group("DXGROUP", 58)
                      .str("DXNUMBER", 8)
                      .str("DXSUBURB", 50)
                      .end()
                      .end()
                      .group("CONTACTGROUP", 280)
                      .str("PHONE1", 20)
                      .str("PHONE2", 20)
                      .str("FAX1", 20)
                      .str("FAX2", 20)
                      .str("EMAIL", 100)
                      .str("WWW", 100)
                      .end()
                      .group("BUSINESSGROUP", 7582)
                      .byte("GSTTYPE")
                      .dec("HOURLYBASERATE", 13, 2)
                      .dec("DAILYBASERATE", 13, 2)
                      .str("ABN", 20)
                      .group("INVOICEDEFAULTS", 5255)
                      .str("INVOICETEMPLATE", 255)
                      .str("FEEAGREEMENTSTATEMENT", 1000)
                      .str("STATEMENT2", 1000)
                      .str("STATEMENT3", 1000)
                      .str("STATEMENT4", 1000)
                      .str("STATEMENT5", 1000)
                      .end()
                      .str("RECEIPTTEMPLATE", 255)
                      .lng("CLOSEACCOUNTSDATE")
                      .dec("INTERESTRATE", 7, 2)
                      .str("INVOICEHEADER", 1000)
                      .str("INVOICEFOOTER", 1000)
                      .lng("TRACKDOCUMENTS")
                      .byte("DUEDATEOFFSET")
                      .str("DEFAULTEXPENSETYPE", 12)
                      .str("DEFAULTINCOMETYPE", 12)
                      .end()
                      .group("ACCOUNTDEFAULTS", 54)
                      .str("ACCOUNTINGTYPE", 10)
                      .lng("RECEIVABLESACCOUNT")
                      .lng("CUSTRECEIPTSACCOUNT")
                      .lng("PAYABLESACCOUNT")
                      .lng("CURRENTEARNINGSACCOUNT")
                      .lng("RETAINEDEARNINGSACCOUNT")
                      .lng("HISTORICALBALANCINGACCOUNT")
                      .lng("INCOMEACCOUNT")
                      .lng("GSTPAYABLEACCOUNT")
                      .lng("CONSULTANCYACCOUNT")
                      .lng("DISBURSEMENTACCOUNT")
                      .lng("BADDEBTACCOUNT")
                      .end()
                      .block(47)
                      .group("REGIONALGROUP", 114)
                      .str("COUNTRY", 40)
                      .str("LANGUAGE", 20)
                      .str("INDUSTRY", 20)
                      .str("TAXTYPE", 10)
                      .dec("TAXRATE", 7, 2)
                      .str("CURRENCYSYMBOL", 20)
                      .end()
                      .group("FEEEARNERS", 4)
                      .byte("MULTIFEEEARNER")
                      .byte("REQUIREFEEEARNER")
                      .byte("REQUIREFEETYPE")
                      .byte("RATEPRIORITY")
                      .end()
                      .key("BARRISTERKEY", {"BARRISTERSNAME"}, Primary | Unique)
                      .done());
}

// The Appointment and AptmntExc layouts of version 8.
void diary(std::vector<OldLayout>& out)
{
    out.push_back(Builder("APTV8", "Appointment", 605)
                      .lng("APPOINTMENTID")
                      .lng("APPOINTMENTDATE")
                      .lng("APPOINTMENTTIME")
                      .byte("ALLDAYEVENT")
                      .lng("USERCODE")
                      .lng("DURATION")
                      .lng("JOBCODE")
                      .str("SUBJECT", 255)
                      .str("LOCATION", 255)
                      .str("APPOINTMENTTYPE", 20)
                      .str("CATEGORY", 20)
                      .byte("REMINDER")
                      .lng("REMINDERMINUTESBEFORE")
                      .group("RECURRING", 25)
                      .byte("FREQUENCY")
                      .lng("DAYFREQUENCY")
                      .byte("WEEKFREQUENCY")
                      .byte("WEEKDAYMASK")
                      .byte("MONTHFREQUENCY")
                      .byte("MONTHOPTIONS")
                      .byte("MONTHOPTIONDAY")
                      .str("MONTHWHICHWEEK", 7)
                      .str("MONTHWHICHDAY", 3)
                      .byte("RECURRINGUNTIL")
                      .lng("RECURRINGUNTILDATE")
                      .end()
                      .key("APPOINTMENTKEY", {"APPOINTMENTID"}, Primary | Unique)
                      .key("DATETIMEKEY", {"APPOINTMENTDATE", "APPOINTMENTTIME"}, Dup | Opt)
                      .key("USERDATETIMEKEY", {"USERCODE", "APPOINTMENTDATE", "APPOINTMENTTIME"}, Dup | Opt)
                      .key("USERRECURRINGKEY", {"USERCODE", "FREQUENCY", "RECURRINGUNTIL", "RECURRINGUNTILDATE"}, Dup)
                      .key("RECURRINGKEY", {"FREQUENCY", "RECURRINGUNTIL", "RECURRINGUNTILDATE"}, Dup | Opt)
                      .memo("NOTE", 10000)
                      .done());
    out.push_back(Builder("AXV8", "AptmntExc", 22)
                      .lng("APPOINTMENTID")
                      .lng("EXCEPTIONDATE")
                      .byte("APPOINTMENTREMOVED")
                      .lng("WORKITEMID")
                      .byte("REMINDERCANCELLED")
                      .lng("REMINDERDATE")
                      .lng("REMINDERTIME")
                      .key("EXCEPTIONKEY", {"APPOINTMENTID", "EXCEPTIONDATE"}, Primary | Unique)
                      .key("REMINDERKEY", {"REMINDERCANCELLED", "REMINDERDATE", "REMINDERTIME"}, Dup | Opt)
                      .key("WORKITEMKEY", {"WORKITEMID"}, Dup | Opt)
                      .done());
}

// ConvertHistoryFile looks these two up by name ("FHV1", "FHV2") and compares each with the file
// to find out whether it still holds an old layout.
void history(std::vector<OldLayout>& out)
{
    // File paths differ by letter case on Linux, as in the current layout.
    const OldLayout v1 = Builder("FHV1", "FileHistory", 562)
                             .lng("FILEID")
                             .str("DESCRIPTION", 40)
                             .str("FILENAME", 255)
                             .str("TEMPLATEFOLDER", 255)
                             .lng("LASTOPENEDDATE")
                             .lng("LASTOPENEDTIME")
                             .key("FILEHISTORYKEY", {"FILEID"}, Primary)
                             .key("FILENAMEKEY", {"FILENAME"}, Unique | CaseSensitive)
                             .key("LASTOPENEDKEY", {"-LASTOPENEDDATE", "-LASTOPENEDTIME"}, Dup)
                             .done();
    out.push_back(v1);
    // FHV1 counts 4 + 40 + 255 + 255 + 4 + 4 = 562. Inserting the 255-byte DOCUMENTSFOLDER after
    // TEMPLATEFOLDER gives 817; FHV1 has no groups to shift.
    out.push_back(
        Builder(v1).renamed("FHV2", 817).insertAfter("TEMPLATEFOLDER", "DOCUMENTSFOLDER", FieldKind::Text, 255).done());
}

// The layouts of version 6, which step 6 to 7 converts.
void versionSix(std::vector<OldLayout>& out)
{
    // ORDER is a Short, so the record counts 4 + 4 + 2 + 20 = 30.
    out.push_back(Builder("MTCV6", "MatterContact", 30)
                      .lng("JOBCODE")
                      .lng("PERSONCODE")
                      .shortInt("ORDER")
                      .str("TYPE", 20)
                      .key("PERSONMATTERKEY", {"PERSONCODE", "JOBCODE"}, Primary | Unique | Opt)
                      .key("MATTERORDERKEY", {"JOBCODE", "ORDER"}, Unique)
                      .done());
    // Three Longs and one decimal of precision 13 (7 bytes) make 19.
    out.push_back(Builder("RCAV6", "ReceiptAllocation", 19)
                      .lng("RECEIPTCODE")
                      .lng("ALLOCATIONCODE")
                      .lng("INVOICECODE")
                      .dec("AMOUNT", 13, 2)
                      .key("RECEIPTALLOCATIONKEY", {"RECEIPTCODE", "ALLOCATIONCODE"}, Primary | Unique)
                      .key("RECEIPTINVOICEKEY", {"INVOICECODE", "RECEIPTCODE"}, Unique)
                      .done());
    out.push_back(Builder("CHRV6", "Chronology", 844)
                      .lng("JOBCODE")
                      .lng("CHRONOLOGYCODE")
                      .lng("DATE")
                      .str("FORMAT", 1)
                      .str("TOPIC", 20)
                      .byte("PRIVILEGED")
                      .str("BRIEFPAGENO", 5)
                      .str("REFERENCE", 255)
                      .str("COMMENT", 255)
                      .str("WITNESSES", 255)
                      .str("EVENTAGREED", 40)
                      .key("CHRONOLOGYDATEKEY", {"JOBCODE", "DATE"}, Dup)
                      .key("CHRONOLOGYKEY", {"CHRONOLOGYCODE"}, Primary | Unique)
                      .memo("ADDITIONALTEXT", 64000)
                      .done());
    out.push_back(Builder("EXPV6", "Expenditure", 309)
                      .lng("EXPENDITURECODE")
                      .str("EXPENDITURECLASS", 8)
                      .str("EXPENDITURETYPE", 12)
                      .lng("CHEQUENO")
                      .str("PAYEE", 255)
                      .dec("AMOUNT", 13, 2)
                      .dec("GST", 13, 2)
                      .lng("DATE")
                      .lng("BANKACCOUNTCODE")
                      .lng("EXPENSEACCOUNTCODE")
                      .key("EXPENDITUREKEY", {"EXPENDITURECODE"}, Primary | Unique)
                      .key("EXPENDITUREDATEKEY", {"DATE", "EXPENDITURECODE"}, Dup | Opt)
                      .key("EXPENDITURECLASSDATEKEY", {"EXPENDITURECLASS", "DATE"}, Dup)
                      .memo("NOTE", 1000)
                      .done());
    out.push_back(Builder("WKIV6", "WorkItems", 78)
                      .lng("JOBCODE")
                      .lng("WORKITEMCODE")
                      .lng("ITEMDATE")
                      .dec("QUANTITY", 11, 2)
                      .str("QUANTITYTYPE", 1)
                      .dec("PRICE", 11, 2)
                      .dec("GST", 11, 2)
                      .dec("PRICEINCGST", 11, 2)
                      .dec("GSTCHARGED", 11, 2)
                      .dec("PRICECHARGED", 11, 2)
                      .dec("PRICEINCGSTCHARGED", 11, 2)
                      .lng("INVOICECODE")
                      .byte("ITEMTYPE")
                      .lng("BANKACCOUNTCODE")
                      .lng("EXPENSEACCOUNTCODE")
                      .str("FEEEARNER", 10)
                      .key("CODEKEY", {"WORKITEMCODE"}, Primary | Unique)
                      .key("INVOICEDATEKEY", {"INVOICECODE", "ITEMDATE"}, Dup)
                      .key("MATTERDATEKEY", {"JOBCODE", "ITEMDATE"}, Dup)
                      .key("DATEKEY", {"ITEMDATE"}, Dup)
                      .key("TYPEDATEKEY", {"ITEMTYPE", "ITEMDATE"}, Dup | Opt)
                      .memo("ADDITIONALTEXT", 64000)
                      .done());
    out.push_back(Builder("ESIV6", "EstimateItem", 279)
                      .lng("JOBCODE")
                      .lng("ESTIMATEITEMCODE")
                      .lng("ORDER")
                      .str("SERVICE", 255)
                      .dec("QUANTITY", 7, 2)
                      .str("QUANTITYTYPE", 1)
                      .dec("PRICE", 13, 2)
                      .key("ESTIMATEITEMKEY", {"ESTIMATEITEMCODE"}, Primary | Unique)
                      .key("ESTIMATEMATTERORDERKEY", {"JOBCODE", "ORDER"}, Dup)
                      .key("ESTIMATEMATTERKEY", {"JOBCODE", "SERVICE"}, Dup)
                      .done());
    out.push_back(Builder("APTV6", "Appointment", 584)
                      .lng("SYSID")
                      .lng("DATE")
                      .lng("TIME")
                      .byte("ALLDAYEVENT")
                      .lng("SCHEDULEDID")
                      .lng("DURATION")
                      .lng("JOBCODE")
                      .str("SUBJECT", 255)
                      .str("LOCATION", 255)
                      .str("TYPE", 20)
                      .str("CATEGORY", 20)
                      .byte("REMINDER")
                      .lng("REMINDERDATE")
                      .lng("REMINDERTIME")
                      .key("BY_SYSID", {"SYSID"}, Primary | Unique | Opt)
                      .key("BY_DATETIME", {"DATE", "TIME"}, Dup | Opt)
                      .key("BY_SCHEDULEDID", {"SCHEDULEDID"}, Dup | Opt)
                      .key("BY_SCHEDDATETIME", {"SCHEDULEDID", "DATE", "TIME"}, Dup | Opt)
                      .memo("NOTE", 5000)
                      .done());
    // ARV6 names Appointment as its table but is stored under a name of its own, set below.
    // Several of its keys share names with APTV6's, such as BY_SYSID and BY_SCHEDULEDID, but
    // belong to this layout alone.
    OldLayout recur = Builder("ARV6", "Appointment", 47)
                          .lng("SYSID")
                          .lng("SCHEDULEDID")
                          .lng("DATE")
                          .lng("ENDDATE")
                          .byte("FREQUENCY")
                          .byte("MONTHFREQUENCY")
                          .byte("WEEKFREQUENCY")
                          .lng("CUSTOMDAYS")
                          .byte("MONTHLYOPTIONS")
                          .byte("MONTHLYOPTIONDAY")
                          .byte("RECURRINGOPTIONS")
                          .lng("RECURRINGUNTILDATE")
                          .byte("RSUNDAY")
                          .byte("RMONDAY")
                          .byte("RTUESDAY")
                          .byte("RWEDNESDAY")
                          .byte("RTHURSDAY")
                          .byte("RFRIDAY")
                          .byte("RSATURDAY")
                          .str("MONTHFREQ", 7)
                          .str("DAYFREQ", 3)
                          .key("BY_SYSID", {"SYSID"}, Dup | Opt)
                          .key("BY_ENDDATE", {"ENDDATE"}, Dup | Opt)
                          .key("BY_DATE", {"DATE", "ENDDATE"}, Dup | Opt)
                          .key("BY_SCHEDULEDID", {"SCHEDULEDID", "DATE"}, Dup | Opt)
                          .done();
    // A stored name on the layout overrides the current table's stored name in oldShape, unless
    // the caller passes one of its own.
    recur.stored = QStringLiteral("ApptRecur");
    out.push_back(recur);
    out.push_back(
        Builder("AXV6", "AptmntExc", 8).lng("SYSID").lng("DATE").key("BY_MONTH", {"SYSID", "DATE"}, Dup | Opt).done());
    // FIRV6 and PERV6 both name Contact as their table; PERV6 alone has its own stored name.
    out.push_back(Builder("FIRV6", "Contact", 770)
                      .lng("FIRMCODE")
                      .str("FIRMNAME", 100)
                      .str("ADDRESS1", 40)
                      .str("ADDRESS2", 40)
                      .str("SUBURB", 30)
                      .str("STATE", 3)
                      .str("POSTCODE", 4)
                      .str("DX", 10)
                      .str("DXSUBURB", 30)
                      .str("POSTALADDRESS1", 40)
                      .str("POSTALADDRESS2", 40)
                      .str("POSTALSUBURB", 30)
                      .str("POSTALSTATE", 3)
                      .str("POSTALPOSTCODE", 4)
                      .str("PHONE", 15)
                      .str("FAX", 15)
                      .str("EMAIL", 60)
                      .str("WEBADDRESS", 255)
                      .str("LEGALNUMBER", 6)
                      .str("ACN", 20)
                      .str("ABN", 20)
                      .byte("ACTIVE")
                      .key("CODEKEY", {"FIRMCODE"}, Primary | Unique)
                      .key("ACTIVEKEY", {"ACTIVE", "FIRMNAME"}, Dup)
                      .key("NAMESUBURBKEY", {"FIRMNAME", "SUBURB"}, Unique | Opt)
                      .memo("NOTES", 10000)
                      .done());
    OldLayout person = Builder("PERV6", "Contact", 419)
                           .lng("PERSONCODE")
                           .lng("FIRMCODE")
                           .str("FORMALNAME", 100)
                           .str("SALUTATION", 100)
                           .str("TITLE", 50)
                           .str("PHONE", 20)
                           .str("MOBILE", 20)
                           .str("FAX", 20)
                           .str("EMAIL", 100)
                           .byte("ACTIVE")
                           .key("PERSONKEY", {"PERSONCODE"}, Primary | Unique | Opt)
                           .key("ACTIVEKEY", {"ACTIVE", "FORMALNAME"}, Dup)
                           .key("FIRMFORMALNAMEKEY", {"FIRMCODE", "FORMALNAME"}, Unique)
                           .memo("NOTES", 10000)
                           .done();
    // Set for the same reason as ApptRecur: the old records sit under this name, not under the
    // current table's.
    person.stored = QStringLiteral("Person");
    out.push_back(person);
    // MATV6's 2394 bytes: 629 for the fields up to ONCHARGEDISBURSEMENTGST, 565 for the six text
    // fields from MATTERNO, and 1200 for the twelve party fields added in the loop below.
    Builder matter("MATV6", "Matter", 2394);
    matter.lng("JOBCODE")
        .str("MATTER", 255)
        .lng("FIRMCODE")
        .str("REFERENCE", 25)
        .str("SHORTNAME", 30)
        .str("NOTES", 255)
        .lng("DATE")
        .str("BILLINGMETHOD", 1)
        .dec("RATEPERHOUR", 9, 2)
        .dec("RATEPERDAY", 9, 2)
        .dec("FIXEDRATE", 9, 2)
        .dec("TOTALVALUE", 13, 2)
        .dec("INVOICEDVALUE", 13, 2)
        .dec("RECEIVEDVALUE", 13, 2)
        .dec("ESTIMATEFROMTOTAL", 13, 2)
        .lng("FEEAGREEMENTDATE")
        .byte("ACTIVE")
        .byte("GSTTYPE")
        .byte("GSTFREE")
        .byte("ONCHARGEDISBURSEMENTGST")
        .str("MATTERNO", 70)
        .str("CLIENTNAME", 255)
        .str("MATTERTYPE", 20)
        .str("COURT", 100)
        .str("DIVISION", 100)
        .str("CLIENTSTATUS", 20);
    // Each party is a 100-byte text field, appended in this order: six PLAINTIFF fields, then six
    // DEFENDANT fields.
    static const char* const parties[] = {"PLAINTIFF1", "PLAINTIFF2", "PLAINTIFF3", "PLAINTIFF4",
                                          "PLAINTIFF5", "PLAINTIFF6", "DEFENDANT1", "DEFENDANT2",
                                          "DEFENDANT3", "DEFENDANT4", "DEFENDANT5", "DEFENDANT6"};
    for (const char* party : parties)
        matter.str(party, 100);
    matter.key("CODEKEY", {"JOBCODE"}, Primary | Unique)
        .key("ACTIVEKEY", {"ACTIVE", "SHORTNAME"}, Dup)
        .key("DATEKEY", {"DATE"}, Dup | Opt)
        .key("FIRMKEY", {"FIRMCODE", "JOBCODE"}, Dup)
        .key("MATTERKEY", {"MATTER"}, Dup)
        .key("SHORTNAMEKEY", {"SHORTNAME"}, Unique | Opt);
    out.push_back(matter.done());
    // SYSV6 has no REGIONALGROUP or FEEEARNERS. Two blocks, of 64 and 240 bytes, stand between
    // ACCOUNTDEFAULTS and TRACKDOCUMENTS, and both count in recordBytes.
    out.push_back(Builder("SYSV6", "System", 7189)
                      .str("BARRISTERSNAME", 100)
                      .str("CHAMBERS", 255)
                      .group("ADDRESSGROUP", 280)
                      .str("ADDRESS1", 100)
                      .str("ADDRESS2", 100)
                      .str("SUBURB", 50)
                      .str("POSTCODE", 10)
                      .str("STATE", 20)
                      .end()
                      .group("POSTALADDRESSGROUP", 280)
                      .str("POSTALADDRESS1", 100)
                      .str("POSTALADDRESS2", 100)
                      .str("POSTALSUBURB", 50)
                      .str("POSTALPOSTCODE", 10)
                      .str("POSTALSTATE", 20)
                      .end()
                      .group("DXGROUP", 90)
                      .str("DXNUMBER", 20)
                      .str("DXSUBURB", 50)
                      .str("DXSTATE", 20)
                      .end()
                      .group("CONTACTGROUP", 280)
                      .str("PHONE1", 20)
                      .str("PHONE2", 20)
                      .str("FAX1", 20)
                      .str("FAX2", 20)
                      .str("EMAIL", 100)
                      .str("WWW", 100)
                      .end()
                      .group("BUSINESSGROUP", 5548)
                      .dec("HOURLYBASERATE", 13, 2)
                      .dec("DAILYBASERATE", 13, 2)
                      .str("ABN", 20)
                      .group("INVOICEDEFAULTS", 5255)
                      .str("INVOICETEMPLATE", 255)
                      .str("FEEAGREEMENTSTATEMENT", 1000)
                      .str("STATEMENT2", 1000)
                      .str("STATEMENT3", 1000)
                      .str("STATEMENT4", 1000)
                      .str("STATEMENT5", 1000)
                      .end()
                      .str("RECEIPTTEMPLATE", 255)
                      .lng("CLOSEACCOUNTSDATE")
                      .end()
                      .group("ACCOUNTDEFAULTS", 44)
                      .lng("RECEIVABLESACCOUNT")
                      .lng("CUSTRECEIPTSACCOUNT")
                      .lng("PAYABLESACCOUNT")
                      .lng("CURRENTEARNINGSACCOUNT")
                      .lng("RETAINEDEARNINGSACCOUNT")
                      .lng("HISTORICALBALANCINGACCOUNT")
                      .lng("INCOMEACCOUNT")
                      .lng("GSTPAYABLEACCOUNT")
                      .lng("CONSULTANCYACCOUNT")
                      .lng("DISBURSEMENTACCOUNT")
                      .lng("BADDEBTACCOUNT")
                      .end()
                      .block(64)
                      .block(240)
                      .lng("TRACKDOCUMENTS")
                      .dec("INTERESTRATE", 7, 2)
                      .key("BARRISTERKEY", {"BARRISTERSNAME"}, Primary | Unique)
                      .done());
    // The stated 325: a Long, two 20-byte texts, 255, two decimals of 7 and three Longs.
    out.push_back(Builder("INCV6", "Income", 325)
                      .lng("INCOMECODE")
                      .str("INCOMECLASS", 20)
                      .str("INCOMETYPE", 20)
                      .str("PAYEE", 255)
                      .dec("AMOUNT", 13, 2)
                      .dec("GST", 13, 2)
                      .lng("DATE")
                      .lng("BANKACCOUNTCODE")
                      .lng("INCOMEACCOUNTCODE")
                      .key("INCOMEKEY", {"INCOMECODE"}, Primary | Unique)
                      .key("INCOMEDATEKEY", {"DATE", "INCOMECODE"}, Dup | Opt)
                      .key("INCOMECLASSDATEKEY", {"INCOMECLASS", "DATE"}, Dup | Opt)
                      .memo("NOTE", 1000)
                      .done());
    out.push_back(Builder("RECV6", "Receipt", 35)
                      .lng("RECEIPTCODE")
                      .lng("DATERECEIVED")
                      .dec("AMOUNTRECEIVED", 13, 2)
                      .lng("JOBCODE")
                      .str("PAYMENTTYPE", 12)
                      .lng("BANKACCOUNTCODE")
                      .key("RECEIPTKEY", {"RECEIPTCODE"}, Primary | Unique)
                      .key("RECEIPTMATTERKEY", {"JOBCODE", "DATERECEIVED"}, Dup)
                      .key("RECEIPTDATEKEY", {"DATERECEIVED"}, Dup)
                      .memo("NOTE", 1000)
                      .done());
}

// The layouts of versions 1 to 5, which steps 1 to 2 up to 5 to 6 convert.
Builder& oldSystemAddress(Builder& b)
{
    return b.str("BARRISTERSNAME", 100)
        .str("CHAMBERS", 255)
        .str("ADDRESS1", 100)
        .str("ADDRESS2", 100)
        .str("SUBURB", 50)
        .str("POSTCODE", 10)
        .str("STATE", 20)
        .str("POSTALADDRESS1", 100)
        .str("POSTALADDRESS2", 100)
        .str("POSTALSUBURB", 50)
        .str("POSTALPOSTCODE", 10)
        .str("POSTALSTATE", 20)
        .str("DXNUMBER", 20)
        .str("DXSUBURB", 50)
        .str("DXSTATE", 20)
        .str("PHONE1", 20)
        .str("PHONE2", 20)
        .str("FAX1", 20)
        .str("FAX2", 20)
        .str("EMAIL", 100)
        .str("WWW", 100);
}

// Eleven Longs make the stated 44. It is used by the system layouts of versions 2, 3 and 5.
Builder& accountDefaults(Builder& b)
{
    return b.group("ACCOUNTDEFAULTS", 44)
        .lng("RECEIVABLESACCOUNT")
        .lng("CUSTRECEIPTSACCOUNT")
        .lng("PAYABLESACCOUNT")
        .lng("CURRENTEARNINGSACCOUNT")
        .lng("RETAINEDEARNINGSACCOUNT")
        .lng("HISTORICALBALANCINGACCOUNT")
        .lng("INCOMEACCOUNT")
        .lng("GSTPAYABLEACCOUNT")
        .lng("CONSULTANCYACCOUNT")
        .lng("DISBURSEMENTACCOUNT")
        .lng("BADDEBTACCOUNT")
        .end();
}

// The firm layout of versions 3 and 5, which differ only by the 255-byte WEBADDRESS: 514 bytes
// without it, 769 with it.
Builder& oldFirm(Builder& b, bool web)
{
    b.lng("FIRMCODE")
        .str("FIRMNAME", 100)
        .str("ADDRESS1", 40)
        .str("ADDRESS2", 40)
        .str("SUBURB", 30)
        .str("STATE", 3)
        .str("POSTCODE", 4)
        .str("DX", 10)
        .str("DXSUBURB", 30)
        .str("POSTALADDRESS1", 40)
        .str("POSTALADDRESS2", 40)
        .str("POSTALSUBURB", 30)
        .str("POSTALSTATE", 3)
        .str("POSTALPOSTCODE", 4)
        .str("PHONE", 15)
        .str("FAX", 15)
        .str("EMAIL", 60);
    if (web)
        b.str("WEBADDRESS", 255);
    return b.str("LEGALNUMBER", 6)
        .str("ACN", 20)
        .str("ABN", 20)
        .key("CODEKEY", {"FIRMCODE"}, Primary | Unique)
        .key("NAMESUBURBKEY", {"FIRMNAME", "SUBURB"}, Unique | Opt)
        .memo("NOTES", 10000);
}

// The layouts that steps 1→2 up to 5→6 convert. Pairs that differ by a field or two come from one
// lambda with a flag.
void versionsOneToFive(std::vector<OldLayout>& out)
{
    // The GSTTYPE byte is the only difference: MATV1 states 545 bytes and MATV3 546.
    const auto matter = [](const char* name, int bytes, bool gstType) {
        Builder b(name, "Matter", bytes);
        b.lng("JOBCODE")
            .str("MATTER", 100)
            .lng("FIRMCODE")
            .str("REFERENCE", 25)
            .str("SHORTNAME", 30)
            .str("NOTES", 255)
            .str("MATTERNO", 70)
            .lng("DATE")
            .str("BILLINGMETHOD", 1)
            .dec("RATEPERHOUR", 9, 2)
            .dec("RATEPERDAY", 9, 2)
            .dec("FIXEDRATE", 9, 2)
            .dec("TOTALVALUE", 13, 2)
            .dec("INVOICEDVALUE", 13, 2)
            .dec("RECEIVEDVALUE", 13, 2)
            .dec("ESTIMATEFROMTOTAL", 13, 2)
            .lng("FEEAGREEMENTDATE")
            .byte("ACTIVE");
        if (gstType)
            b.byte("GSTTYPE");
        return b.lng("PERSONCODE")
            .key("CODEKEY", {"JOBCODE"}, Primary | Unique)
            .key("CONTACTKEY", {"PERSONCODE", "SHORTNAME"}, Dup | Opt)
            .key("ACTIVEKEY", {"ACTIVE", "SHORTNAME"}, Dup)
            .key("DATEKEY", {"DATE"}, Dup | Opt)
            .key("FIRMKEY", {"FIRMCODE", "JOBCODE"}, Dup)
            .key("MATTERKEY", {"MATTER"}, Dup)
            .key("SHORTNAMEKEY", {"SHORTNAME"}, Unique | Opt)
            .done();
    };
    out.push_back(matter("MATV1", 545, false));
    out.push_back(matter("MATV3", 546, true));

    // `three` adds PRICEINCGST (a decimal of 11, 6 bytes) and EXPENSEACCOUNTCODE (4 bytes): WKIV1
    // states 40 bytes and WKIV3 50.
    const auto workItems = [](const char* name, int bytes, bool three) {
        Builder b(name, "WorkItems", bytes);
        b.lng("JOBCODE")
            .lng("WORKITEMCODE")
            .lng("ITEMDATE")
            .dec("QUANTITY", 11, 2)
            .dec("GST", 11, 2)
            .str("QUANTITYTYPE", 1)
            .dec("PRICE", 11, 2);
        if (three)
            b.dec("PRICEINCGST", 11, 2);
        b.lng("INVOICECODE").byte("ITEMTYPE").lng("BANKACCOUNTCODE");
        if (three)
            b.lng("EXPENSEACCOUNTCODE");
        return b.key("CODEKEY", {"WORKITEMCODE"}, Primary | Unique)
            .key("INVOICEDATEKEY", {"INVOICECODE", "ITEMDATE"}, Dup)
            .key("MATTERDATEKEY", {"JOBCODE", "ITEMDATE"}, Dup)
            .key("DATEKEY", {"ITEMDATE"}, Dup)
            .key("TYPEDATEKEY", {"ITEMTYPE", "ITEMDATE"}, Dup | Opt)
            .memo("ADDITIONALTEXT", 64000)
            .done();
    };
    out.push_back(workItems("WKIV1", 40, false));
    out.push_back(workItems("WKIV3", 50, true));

    // `receipt` adds the 255-byte RECEIPTTEMPLATE: SYSV2 states 1718 bytes and SYSV3 1973. Neither
    // layout has a key.
    const auto system = [](const char* name, int bytes, bool receipt) {
        Builder b(name, "System", bytes);
        oldSystemAddress(b)
            .dec("HOURLYBASERATE", 13, 2)
            .dec("DAILYBASERATE", 13, 2)
            .str("ABN", 20)
            .block(8)
            .str("INVOICETEMPLATE", 255);
        if (receipt)
            b.str("RECEIPTTEMPLATE", 255);
        b.lng("CLOSEACCOUNTSDATE");
        // For SYSV2: 1285 bytes of address, 7 + 7 + 20 for the rates and ABN, block(8), 255, 4, 44
        // for the account defaults and block(88) make 1718.
        return accountDefaults(b).block(88).done();
    };
    out.push_back(system("SYSV2", 1718, false));
    out.push_back(system("SYSV3", 1973, true));

    Builder firm3("FIRV3", "Contact", 514);
    out.push_back(oldFirm(firm3, false).done());
    Builder firm5("FIRV5", "Contact", 769);
    out.push_back(oldFirm(firm5, true).done());
    // PERV5 is PERV6 without ACTIVE and its ACTIVEKEY: 418 bytes against 419.
    OldLayout person = Builder("PERV5", "Contact", 418)
                           .lng("PERSONCODE")
                           .lng("FIRMCODE")
                           .str("FORMALNAME", 100)
                           .str("SALUTATION", 100)
                           .str("TITLE", 50)
                           .str("PHONE", 20)
                           .str("MOBILE", 20)
                           .str("FAX", 20)
                           .str("EMAIL", 100)
                           .key("PERSONKEY", {"PERSONCODE"}, Primary | Unique)
                           .key("FIRMFORMALNAMEKEY", {"FIRMCODE", "FORMALNAME"}, Unique)
                           .memo("NOTES", 10000)
                           .done();
    person.stored = QStringLiteral("Person");
    out.push_back(person);

    const OldLayout authority3 = Builder("AUTV3", "Authority", 518)
                                     .lng("AUTHORITYCODE")
                                     .str("AUTHORITY", 255)
                                     .str("CITATION", 255)
                                     .lng("TOPICCODE")
                                     .key("AUTHORITYKEY", {"AUTHORITYCODE"}, Primary | Unique)
                                     .key("TOPICKEY", {"TOPICCODE", "AUTHORITY"}, Unique)
                                     .key("AUTHORITYNAMEKEY", {"AUTHORITY"}, Unique)
                                     .memo("NOTES", 1000)
                                     .done();
    out.push_back(authority3);
    // The 255-byte COMMENT goes after CITATION, so 518 becomes 773. AUTV3 has no groups to shift.
    out.push_back(
        Builder(authority3).renamed("AUTV4", 773).insertAfter("CITATION", "COMMENT", FieldKind::Text, 255).done());

    out.push_back(Builder("FIEV3", "Fields", 374)
                      .lng("CODE")
                      .str("NAME", 35)
                      .str("FORMULA", 255)
                      .str("DESCRIPTION", 60)
                      .str("DEFAULTFORMAT", 20)
                      .key("ORDERKEY", {"CODE"}, Primary | Unique)
                      .key("NAMEKEY", {"NAME"}, Unique)
                      .done());
    out.push_back(Builder("TOPV4", "Topic", 54)
                      .lng("TOPICCODE")
                      .str("TOPICNAME", 50)
                      .key("TOPICKEY", {"TOPICCODE"}, Primary | Unique)
                      .key("TOPICNAMEKEY", {"TOPICNAME"}, Unique)
                      .done());
    out.push_back(Builder("CHRV4", "Chronology", 549)
                      .lng("JOBCODE")
                      .lng("CHRONOLOGYCODE")
                      .lng("DATE")
                      .str("FORMAT", 1)
                      .str("TOPIC", 20)
                      .byte("PRIVILEGED")
                      .str("BRIEFPAGENO", 5)
                      .str("REFERENCE", 255)
                      .str("COMMENT", 255)
                      .key("CHRONOLOGYDATEKEY", {"JOBCODE", "DATE"}, Dup)
                      .key("CHRONOLOGYKEY", {"CHRONOLOGYCODE"}, Primary | Unique)
                      .memo("ADDITIONALTEXT", 64000)
                      .done());
    out.push_back(Builder("TXNV4", "TextNote", 20)
                      .str("NOTEID", 20)
                      .key("NOTEIDKEY", {"NOTEID"}, Primary | Unique)
                      .memo("NOTETEXT", 64000)
                      .done());
    out.push_back(Builder("TSAV5", "Appointment", 20)
                      .lng("SYSID")
                      .lng("DATE")
                      .lng("TIME")
                      .lng("SCHEDULEDID")
                      .lng("DURATION")
                      .key("BY_SYSID", {"SYSID"}, Primary | Unique)
                      .key("BY_DATETIME", {"DATE", "TIME"}, Dup | Opt)
                      .key("BY_SCHEDULEDID", {"SCHEDULEDID"}, Dup | Opt)
                      .key("BY_SCHEDDATETIME", {"SCHEDULEDID", "DATE", "TIME"}, Dup | Opt)
                      .done());
    // The appointments' details: version 5 kept them in a table of their own.
    OldLayout details = Builder("TSAD", "Appointment", 5585)
                            .lng("SYSID")
                            .lng("JOBCODE")
                            .lng("DATE")
                            .lng("TIME")
                            .shortInt("DURATION")
                            .str("NOTE", 5000)
                            .str("SUBJECT", 255)
                            .str("LOCATION", 255)
                            .lng("EMPLOYEEID")
                            .str("EMPLOYEECODE", 3)
                            .str("TYPE", 20)
                            .str("CATEGORY", 20)
                            .byte("MIGRATED")
                            .byte("REMINDER")
                            .lng("REMINDERDATE")
                            .lng("REMINDERTIME")
                            .key("BY_SYSID", {"SYSID"}, Primary | Unique)
                            .key("APPTJOBKEY", {"JOBCODE", "DATE", "TIME"}, Dup | Opt)
                            .key("BY_DATE", {"DATE", "TIME"}, Dup | Opt)
                            .done();
    // Version 5 kept the appointments' details in a table stored apart from the TSAV5 records,
    // though both name Appointment as their table.
    details.stored = QStringLiteral("ApptData");
    out.push_back(details);

    const OldLayout invoice5 = Builder("INVV5", "Invoice", 41)
                                   .lng("INVOICECODE")
                                   .lng("JOBCODE")
                                   .lng("INVOICEDATE")
                                   .lng("DUEDATE")
                                   .lng("PRINTEDDATE")
                                   .dec("INVOICETOTAL", 13, 2)
                                   .dec("GST", 13, 2)
                                   .dec("AMOUNTPAID", 13, 2)
                                   .key("INVOICEKEY", {"INVOICECODE"}, Primary | Unique)
                                   .key("INVOICEMATTERKEY", {"JOBCODE", "INVOICEDATE"}, Dup | Opt)
                                   .key("INVOICEDATEKEY", {"INVOICEDATE"}, Dup | Opt)
                                   .memo("COMMENT", 64000)
                                   .done();
    out.push_back(invoice5);
    // INVV52 starts as a renamed copy of INVV5 with a stated size of 48.
    OldLayout invoice52 = Builder(invoice5).renamed("INVV52", 48).done();
    // The appended decimal of precision 13 adds 7 bytes, so 41 becomes 48; it is pushed straight
    // onto the fields after the copy is made.
    invoice52.fields.push_back({QStringLiteral("AMOUNTOUTSTANDING"), FieldKind::Decimal, 0, 13, 2});
    // A second Builder over the result adds a key on the new field. key() checks nothing, and
    // oldShape finds AMOUNTOUTSTANDING among the fields.
    out.push_back(Builder(invoice52).key("INVOICEOUTSTANDINGKEY", {"AMOUNTOUTSTANDING"}, Dup).done());

    out.push_back(Builder("JRNV5", "Journal", 276)
                      .lng("JOURNALID")
                      .lng("DATE")
                      .str("DESCRIPTION", 255)
                      .byte("LINKTYPE")
                      .lng("LINKCODE")
                      .lng("EXPORTEDDATE")
                      .lng("CLOSED")
                      .key("JOURNALKEY", {"JOURNALID"}, Primary | Unique)
                      .key("EXPORTEDDATEKEY", {"EXPORTEDDATE"}, Dup | Opt)
                      .key("JOURNALDATEKEY", {"DATE"}, Dup | Opt)
                      .key("LINKKEY", {"LINKTYPE", "LINKCODE"}, Unique | Opt)
                      .key("CLOSEDKEY", {"CLOSED"}, Dup | Opt)
                      .done());
    out.push_back(Builder("MATV5", "Matter", 699)
                      .lng("JOBCODE")
                      .str("MATTER", 255)
                      .lng("FIRMCODE")
                      .str("REFERENCE", 25)
                      .str("SHORTNAME", 30)
                      .str("NOTES", 255)
                      .str("MATTERNO", 70)
                      .lng("DATE")
                      .str("BILLINGMETHOD", 1)
                      .dec("RATEPERHOUR", 9, 2)
                      .dec("RATEPERDAY", 9, 2)
                      .dec("FIXEDRATE", 9, 2)
                      .dec("TOTALVALUE", 13, 2)
                      .dec("INVOICEDVALUE", 13, 2)
                      .dec("RECEIVEDVALUE", 13, 2)
                      .dec("ESTIMATEFROMTOTAL", 13, 2)
                      .lng("FEEAGREEMENTDATE")
                      .byte("ACTIVE")
                      .byte("GSTTYPE")
                      .byte("GSTFREE")
                      .byte("ONCHARGEDISBURSEMENTGST")
                      .key("CODEKEY", {"JOBCODE"}, Primary | Unique)
                      .key("CONTACTKEY", {"SHORTNAME"}, Dup | Opt)
                      .key("ACTIVEKEY", {"ACTIVE", "SHORTNAME"}, Dup)
                      .key("DATEKEY", {"DATE"}, Dup | Opt)
                      .key("FIRMKEY", {"FIRMCODE", "JOBCODE"}, Dup)
                      .key("MATTERKEY", {"MATTER"}, Dup)
                      .key("SHORTNAMEKEY", {"SHORTNAME"}, Unique | Opt)
                      .done());

    // Both variants state 6973 bytes. Without `track` the tail is block(96) and there is no key;
    // with it, a 4-byte TRACKDOCUMENTS and block(92) fill the same 96 bytes, and BARRISTERKEY is
    // added.
    const auto system5 = [](const char* name, bool track) {
        Builder b(name, "System", 6973);
        b.str("BARRISTERSNAME", 100)
            .str("CHAMBERS", 255)
            .group("ADDRESSGROUP", 280)
            .str("ADDRESS1", 100)
            .str("ADDRESS2", 100)
            .str("SUBURB", 50)
            .str("POSTCODE", 10)
            .str("STATE", 20)
            .end()
            .group("POSTALADDRESSGROUP", 280)
            .str("POSTALADDRESS1", 100)
            .str("POSTALADDRESS2", 100)
            .str("POSTALSUBURB", 50)
            .str("POSTALPOSTCODE", 10)
            .str("POSTALSTATE", 20)
            .end()
            .group("DXGROUP", 90)
            .str("DXNUMBER", 20)
            .str("DXSUBURB", 50)
            .str("DXSTATE", 20)
            .end()
            .group("CONTACTGROUP", 280)
            .str("PHONE1", 20)
            .str("PHONE2", 20)
            .str("FAX1", 20)
            .str("FAX2", 20)
            .str("EMAIL", 100)
            .str("WWW", 100)
            .end()
            .group("BUSINESSGROUP", 5548)
            .dec("HOURLYBASERATE", 13, 2)
            .dec("DAILYBASERATE", 13, 2)
            .str("ABN", 20)
            .group("INVOICEDEFAULTS", 5255)
            .str("INVOICETEMPLATE", 255)
            .str("FEEAGREEMENTSTATEMENT", 1000)
            .str("STATEMENT2", 1000)
            .str("STATEMENT3", 1000)
            .str("STATEMENT4", 1000)
            .str("STATEMENT5", 1000)
            .end()
            .str("RECEIPTTEMPLATE", 255)
            .lng("CLOSEACCOUNTSDATE")
            .end();
        accountDefaults(b);
        if (!track)
            return b.block(96).done();
        return b.lng("TRACKDOCUMENTS").block(92).key("BARRISTERKEY", {"BARRISTERSNAME"}, Primary | Unique).done();
    };
    out.push_back(system5("SYSV5", false));
    out.push_back(system5("SYSV52", true));

    out.push_back(Builder("TSCV5", "AptmntExc", 40)
                      .lng("SYSID")
                      .byte("MONTH")
                      .lng("YEAR")
                      .str("COUNT", 31)
                      .key("BY_MONTH", {"MONTH", "YEAR", "SYSID"}, Dup | Opt)
                      .done());
    // The 40 access-rights masks are the columns ACCESSRIGHTS_1 to _40, as
    // today's record holds them.
    Builder users("USRV5", "Users", 977);
    // USRV5's 977 bytes: 324 bytes of Long and texts here, then 160 for the forty access masks,
    // then 493 for the fields that follow.
    users.lng("USERCODE").str("USERID", 5).str("USERNAME", 40).str("USERPASSWORD", 20).str("FULLNAME", 255);
    // The name is built in a temporary QByteArray. constData() stays valid until the end of the
    // full expression, and add copies it into a QString before then.
    for (int i = 1; i <= 40; ++i)
        users.lng(QByteArray("ACCESSRIGHTS_" + QByteArray::number(i)).constData());
    out.push_back(users.lng("PASSWORDLASTCHANGED")
                      .dec("BASEHOURLYRATE", 13, 2)
                      .dec("BASEDAILYRATE", 13, 2)
                      .str("POSITION", 100)
                      .str("PHONE1", 20)
                      .str("PHONE2", 20)
                      .str("FAX1", 20)
                      .str("FAX2", 20)
                      .str("MOBILE", 20)
                      .str("EMAIL", 255)
                      .str("STATUS", 20)
                      .key("USERKEY", {"USERCODE"}, Primary | Unique)
                      .key("USERIDKEY", {"USERID"}, Unique)
                      .key("USERNAMEKEY", {"USERNAME"}, Unique)
                      .memo("COMMENT", 10000)
                      .done());
}

// Layouts are appended in this order, and oldLayout returns the first name that matches, so a name
// repeated further down would never be found.
std::vector<OldLayout> makeCatalogue()
{
    std::vector<OldLayout> out;
    documents(out);
    authority(out);
    matter(out);
    estimateItem(out);
    tasks(out);
    contact(out);
    chronologyWorkSystem(out);
    diary(out);
    history(out);
    versionSix(out);
    versionsOneToFive(out);
    return out;
}

} // namespace

// Built on the first call and never changed afterwards. The language initialises the local static
// only once, even with concurrent callers, so pointers into it stay valid for the rest of the
// program.
const std::vector<OldLayout>& oldLayouts()
{
    static const std::vector<OldLayout> all = makeCatalogue();
    return all;
}

// Compares names without regard to case, so "fhv1" finds FHV1. Answers nullptr for an unknown
// name, which a caller has to check before dereferencing.
const OldLayout* oldLayout(const QString& name)
{
    for (const OldLayout& l : oldLayouts())
        if (l.name.compare(name, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

// A layout field's width in its record. Long and every kind not listed take 4 bytes.
int fieldBytes(const OldField& f)
{
    switch (f.kind) {
    case FieldKind::Byte: return 1;
    case FieldKind::Short:
    case FieldKind::UShort: return 2;
    case FieldKind::Text: return f.size;
    // For example, precision 13 gives 13 / 2 + 1 = 7 bytes, and precision 9 gives 5.
    case FieldKind::Decimal: return f.precision / 2 + 1;
    case FieldKind::Real: return 8;
    default: return 4;
    }
}

// Fields plus blocks, leaving out memos and keys. For AUTV13 it gives 1542, the same as the stated
// size.
int recordBytes(const OldLayout& l)
{
    int n = 0;
    for (const OldField& f : l.fields)
        n += fieldBytes(f);
    for (int b : l.blocks)
        n += b;
    return n;
}

// Sums the fields in [first, last) only, so blocks never count toward a group. For MATV12's
// SUMMARYTOTALS it gives 6 × 7 = 42, the same as the stated size.
int groupFieldBytes(const OldLayout& l, const OldGroup& g)
{
    int n = 0;
    for (int i = g.first; i < g.last; ++i)
        n += fieldBytes(l.fields[std::size_t(i)]);
    return n;
}

// The current table's stored name, columns and keys, as TableDef gives them, in the same form that
// oldShape builds for an old layout.
TableShape currentShape(const TableDef& table)
{
    return {table.stored(), table.columns(), table.keys()};
}

// Aliases are skipped, so only a table defined in its own right is matched. The first whose label
// equals the layout's table, ignoring case, is answered; nullptr when there is none.
const TableDef* tableOfLayout(const OldLayout& layout)
{
    for (const TableDef* t : allTables())
        if (!t->aliasOf() && t->label().compare(layout.table, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

// Describes an old layout in the same form as currentShape: the stored name, one column per field
// and then one per memo, and keys that refer to columns by index.
TableShape oldShape(const OldLayout& l, const QString& stored)
{
    TableShape s;
    // The stored name comes from the caller's argument first, then from the layout's own stored
    // name, then from the current table of the same label. With none of them, it stays empty.
    if (!stored.isEmpty())
        s.stored = stored;
    else if (!l.stored.isEmpty())
        s.stored = l.stored;
    else if (const TableDef* t = tableOfLayout(l))
        s.stored = t->stored();
    // Field columns come first, in record order, so a key's column index equals the field's
    // position in the layout while memos follow after.
    for (const OldField& f : l.fields)
        s.columns.push_back({f.name, f.kind, f.size, f.precision, f.scale, 0, 1, false});
    for (const OldMemo& m : l.memos)
        s.columns.push_back({m.name, FieldKind::Memo, m.size, 0, 0, 0, 1, false});
    for (const OldKey& k : l.keys) {
        // The key keeps its flags and the descending list from the layout; its column list is
        // filled in below.
        TableDef::Key key{k.name, {}, k.descending, k.primary, k.unique, k.opt, false, k.caseSensitive};
        for (const QString& name : k.fields) {
            int at = -1;
            // There is no break, so with two columns of the same name (ignoring case) the last one
            // wins.
            for (std::size_t i = 0; i < s.columns.size(); ++i)
                if (s.columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                    at = int(i);
            // Every key field must name a column of the layout, either a field or a memo.
            Q_ASSERT_X(at >= 0, "oldShape", "a key names a field the layout lacks");
            key.columns.push_back(at);
            // A text column used by a key that is not case-sensitive is marked nocase. Once one
            // such key marks it, the column stays nocase, even if another key lists it as
            // case-sensitive.
            if (isText(s.columns[std::size_t(at)].kind) && !k.caseSensitive)
                s.columns[std::size_t(at)].nocase = true;
        }
        s.keys.push_back(std::move(key));
    }
    return s;
}

} // namespace zarn
