/*
 * Loads the records of a document's context into the buffers, choosing the person (PER) and firm
 * (CON) the document is addressed to. LocateContext branches on the original context. The matter
 * and contact loaders ask the user for a person at most once per document, reuse a pack's earlier
 * answer, and clear buffers that the context leaves unfilled. Each record loaded calls
 * ContextLoaded, and ShareContactAddress then gives PER and CON one address. GetReceiptMatter
 * resolves a receipt to a single matter. LoadMultiRecord reloads the context for each multi row
 * without prompting.
 */
#include "documents/data/DocumentGeneratorClass.h"

#include "costing/pricing/MatterTotals.h"
#include "dictionary/tables/Fields.h"
#include "documents/data/GeneratorBuffers.h"
#include "matters/MatterLookups.h"

// The records a document's context loads: the matter, invoice, receipt or
// contact it is made for, with the person it is addressed to.

namespace zarn {

Level DocumentGeneratorClass::LocateContext()
{
    // The base class must locate first; any level other than Done ends as Failed.
    if (LetterGeneratorClass::LocateContext() != Level::Done)
        return Level::Failed;
    const QString context = ORIGCONTEXT.toUpper();
    const int32_t id = ORIGCONTEXTID;
    if (context == u"INVOICE") {
        // An invoice loads its matter's context, with prompting allowed. The receipt buffer is
        // cleared because an invoice context has none.
        if (load(INV, Invoice::InvoiceKey, {id})) {
            LoadMatterContext(INV.JobCode, true);
        } else {
            clear(MAT), clear(CON), clear(PER);
        }
        clear(INC);
    } else if (context == u"RECEIPT") {
        int32_t m = 0;
        Status read;
        // The matter lookup runs only after the receipt has loaded. A single matter (m > 0) loads
        // the matter context. None (0) or several (-1) fall back to the receipt's firm:
        // allocations to matters 5 and 5 give 5, while 5 and 7 give the firm.
        if (load(INC, Income::IncomeKey, {id}) && (read = GetReceiptMatter(m_ctx, INC.IncomeCode, m))) {
            if (m > 0)
                LoadMatterContext(m, true);
            else
                LoadContactContext(INC.FirmCode, true);
        } else {
            // read stays ok when the receipt load itself failed, so only a failed matter lookup is
            // reported here.
            if (!read)
                tellReadFailure(read);
            clear(MAT), clear(CON), clear(PER);
        }
        clear(INV);
    } else if (context == u"MATTER") {
        LoadMatterContext(id, true);
        clear(INV), clear(INC);
    } else if (context == u"CONTACT") {
        // For a Contact context the id names a person. Their company is loaded as CON only when
        // its code is positive and the read succeeds; otherwise CON is cleared.
        if (load(PER, Contact::CodeKey, {id})) {
            if (PER.CompanyContactCode > 0 && load(CON, Contact::CodeKey, {PER.CompanyContactCode}))
                ContextLoaded();
            else
                clear(CON);
            ShareContactAddress();
        } else {
            clear(CON);
        }
        clear(MAT), clear(INV), clear(INC);
    } else {
        showMessage(QString(), QStringLiteral("Unknown Context : ") + context, Icon::Information);
        return Level::Failed;
    }
    return Level::Done;
}

void DocumentGeneratorClass::LoadMatterContext(int32_t matter, bool mayPrompt)
{
    // A matter that is missing clears the person and firm, so no stale addressee remains.
    if (!load(MAT, Matter::CodeKey, {matter})) {
        clear(CON), clear(PER);
        return;
    }
    int32_t correspondents = 0;
    // Correspondents are counted only when prompting is on and allowed; otherwise the count stays
    // 0 and the first matter contact is taken.
    if (PROMPTFORCONTACT && mayPrompt)
        if (Status s = CountMatterContacts(m_ctx, matter, correspondents); !s)
            tellReadFailure(s);
    if (correspondents > 1) {
        // Once this document has asked, PER is kept as it is and no second question is put.
        if (!CONTACTPROMPTED) {
            CONTACTPROMPTED = true;
            if (!NeedsContactPrompt()) {
                LoadFirstMatterContact(matter);
            } else if (GENERATINGPACK && PACKCONTACTPROMPTED && PACKCONTACTID > 0) {
                if (load(PER, Contact::CodeKey, {PACKCONTACTID}))
                    ContextLoaded();
            } else {
                // No installed selector counts as cancelled, because the result is 0.
                const int32_t person = selectMatterContact ? selectMatterContact(matter) : 0;
                if (person > 0) {
                    PACKCONTACTID = person;
                    PACKCONTACTPROMPTED = true;
                    if (load(PER, Contact::CodeKey, {person})) {
                        ContextLoaded();
                    } else {
                        PACKCONTACTID = 0;
                        PACKCONTACTPROMPTED = false;
                    }
                } else {
                    // On cancel the link and person are cleared, and the pack choice is dropped so
                    // the next document asks again.
                    clear(MTC), clear(PER);
                    PACKCONTACTID = 0;
                    PACKCONTACTPROMPTED = false;
                }
            }
        }
    } else {
        LoadFirstMatterContact(matter);
    }
    // The firm is the matter's firm unless the loaded person belongs to another company. A firm
    // code of 10 with a person at company 20 loads 20, and a person with company 0 leaves CON
    // cleared.
    int32_t firm = MAT.FirmCode;
    if (PER.ContactCode > 0 && PER.CompanyContactCode != MAT.FirmCode)
        firm = PER.CompanyContactCode;
    if (load(CON, Contact::CodeKey, {firm}))
        ContextLoaded();
    // When the firm uses its parent's address, the firm record moves into PER and its parent
    // company is loaded into CON.
    if (CON.ContactCode > 0 && CON.USEPARENTADDRESS) {
        const int32_t shifted = CON.ContactCode;
        load(PER, Contact::CodeKey, {shifted});
        if (load(CON, Contact::CodeKey, {PER.CompanyContactCode}))
            ContextLoaded();
    }
    ShareContactAddress();
}

void DocumentGeneratorClass::LoadContactContext(int32_t firm, bool mayPrompt)
{
    if (!load(CON, Contact::CodeKey, {firm})) {
        clear(PER), clear(MAT);
        return;
    }
    // Prompting happens only when it is on, allowed, and the firm has more than one person.
    if (PROMPTFORCONTACT && mayPrompt && CountFirmPeople(firm) > 1) {
        if (CONTACTPROMPTED) {
            ContextLoaded();
            return;
        }
        CONTACTPROMPTED = true;
        if (NeedsContactPrompt()) {
            // A pack's earlier answer is used only if it still loads; otherwise the user is asked.
            if (GENERATINGPACK && PACKCONTACTPROMPTED && PACKCONTACTID > 0
                && load(PER, Contact::CodeKey, {PACKCONTACTID})) {
                ContextLoaded();
                return;
            }
            const int32_t person = selectFirmPerson ? selectFirmPerson(firm) : 0;
            if (person > 0) {
                PACKCONTACTID = person;
                PACKCONTACTPROMPTED = true;
                if (!load(PER, Contact::CodeKey, {person})) {
                    PACKCONTACTID = 0;
                    PACKCONTACTPROMPTED = false;
                }
            } else {
                clear(PER);
                PACKCONTACTID = 0;
                PACKCONTACTPROMPTED = false;
            }
            ContextLoaded();
            return;
        }
    }
    // With no question asked, the document is addressed to the firm alone, with no person.
    clear(PER);
    ContextLoaded();
}

bool DocumentGeneratorClass::NeedsContactPrompt()
{
    auto& fields = m_ctx.file<Fields>();
    // Only queued, unprocessed entries that are not MULTI are checked; the Fields row named by
    // PARAM2 decides, and a missing row is skipped.
    for (const VarQItem& entry : VARQ) {
        if (entry.PROCESSED || entry.PARAM1.toUpper() == u"MULTI")
            continue;
        std::optional<Fields> f;
        if (Status s = fields.fetch(f, Fields::NameKey, {entry.PARAM2}); !s) {
            tellReadFailure(s);
            // A failed read is reported and counts as not needing a prompt.
            return false;
        }
        if (f && f->PROMPTFORCONTACT)
            return true;
    }
    return false;
}

Level DocumentGeneratorClass::LoadFirstMatterContact(int32_t matter)
{
    // MTC is cleared first so that a failed lookup leaves no link row behind.
    clear(MTC);
    std::optional<MatterContact> link;
    if (Status s = m_ctx.file<MatterContact>().readFirst(link, MatterContact::MatterOrderKey, {matter, 0}); !s)
        tellReadFailure(s);
    if (link) {
        MTC = *link;
        if (load(PER, Contact::CodeKey, {link->PERSONCODE})) {
            if (PER.CompanyContactCode > 0)
                load(CON, Contact::CodeKey, {PER.CompanyContactCode});
            else
                clear(CON);
            ContextLoaded();
            return Level::Done;
        }
    }
    // With no link or no person, PER and CON are cleared and the level is Failed.
    clear(PER), clear(CON);
    return Level::Failed;
}

int32_t DocumentGeneratorClass::CountFirmPeople(int32_t firm)
{
    // A count that failed is told and asks nothing: the firm's own address serves.
    int64_t n = 0;
    if (Status s = m_ctx.file<Contact>().count(n, Contact::CompanyContactKey, {firm}); !s)
        tellReadFailure(s);
    // The 64-bit count is narrowed to int32_t.
    return int32_t(n);
}

namespace {

// Only the street, postal and DX fields are copied; names and codes stay.
void copyAddress(Contact& to, const Contact& from)
{
    to.Address1 = from.Address1, to.Address2 = from.Address2, to.Suburb = from.Suburb, to.State = from.State,
    to.Postcode = from.Postcode;
    to.SAMEASSTREET = from.SAMEASSTREET, to.PostalAddress1 = from.PostalAddress1,
    to.PostalAddress2 = from.PostalAddress2, to.POSTALSUBURB = from.POSTALSUBURB, to.PostalState = from.PostalState,
    to.PostalPostcode = from.PostalPostcode;
    to.DX = from.DX, to.DXSUBURB = from.DXSUBURB;
}

void postalFromStreet(Contact& c)
{
    // Postal fields are overwritten from the street only when SAMEASSTREET is set.
    if (!c.SAMEASSTREET)
        return;
    c.PostalAddress1 = c.Address1, c.PostalAddress2 = c.Address2, c.POSTALSUBURB = c.Suburb, c.PostalState = c.State,
    c.PostalPostcode = c.Postcode;
}

// A loaded person and the firm take one address: the firm's when the person
// uses it, else the person's own.
void shareLoadedPersonAddress(Contact& person, Contact& firm)
{
    if (person.USEPARENTADDRESS)
        copyAddress(person, firm);
    else
        copyAddress(firm, person);
    postalFromStreet(person);
    postalFromStreet(firm);
}

} // namespace

void DocumentGeneratorClass::ShareContactAddress()
{
    // With no person loaded, PER takes the firm's address, so formulas on PER's address read the
    // firm's.
    if (PER.ContactCode <= 0) {
        copyAddress(PER, CON);
        postalFromStreet(PER);
        return;
    }
    shareLoadedPersonAddress(PER, CON);
}

Status GetReceiptMatter(ThreadContext& ctx, int32_t receipt, int32_t& matter)
{
    // matter is set to 0 first, so an early failure returns with 0.
    matter = 0;
    std::vector<ReceiptAllocation> allocations;
    if (Status s = ctx.file<ReceiptAllocation>().read(allocations, ReceiptAllocation::ReceiptAllocationKey, {receipt});
        !s)
        return s;
    int32_t found = 0;
    for (const ReceiptAllocation& a : allocations) {
        int32_t named = 0;
        // An allocation's invoice decides its matter before its own JobCode does; an allocation
        // with neither is skipped.
        if (a.InvoiceCode > 0) {
            std::optional<Invoice> inv;
            if (Status s = ctx.file<Invoice>().fetch(inv, Invoice::InvoiceKey, {a.InvoiceCode}); !s)
                return s;
            // An allocated invoice that no longer exists makes the matter ambiguous (-1).
            if (!inv) {
                matter = -1;
                return Status::ok();
            }
            named = inv->JobCode;
        } else if (a.JobCode > 0) {
            named = a.JobCode;
        } else {
            continue;
        }
        // The first matter named sets the answer, and any different one yields -1. Allocations on
        // matters 5, 5 and none give 5.
        if (found == 0) {
            found = named;
        } else if (named != found) {
            matter = -1;
            return Status::ok();
        }
    }
    matter = found;
    return Status::ok();
}

Status GetContextMatter(ThreadContext& ctx, const QString& context, int32_t id, int32_t& matter)
{
    // A Contact context, or any unknown one, answers 0 with an ok status; so does an invoice that
    // is missing.
    matter = 0;
    const QString c = context.toUpper();
    if (c == u"MATTER") {
        matter = id;
    } else if (c == u"INVOICE") {
        std::optional<Invoice> inv;
        if (Status s = ctx.file<Invoice>().fetch(inv, Invoice::InvoiceKey, {id}); !s)
            return s;
        matter = inv ? inv->JobCode : 0;
    } else if (c == u"RECEIPT") {
        return GetReceiptMatter(ctx, id, matter);
    }
    return Status::ok();
}

void DocumentGeneratorClass::LoadMultiRecord(const QString& name)
{
    const QString n = name.toUpper();
    // Each multi row reloads the context that matches its records, always with prompting off.
    if (n == u"RECALLOC") {
        LoadMatterContext(INV.JobCode, false);
    } else if (kInvoiceMultis.contains(n)) {
        LoadMatterContext(INV.JobCode, false);
        // A failed total read is reported, and t's defaults become the interest values.
        ChildInvoiceTotals t;
        if (Status s = GetChildInvoiceTotals(m_ctx, INV.InvoiceCode, t); !s)
            tellReadFailure(s);
        INVOICEINTEREST = t.childTotal;
        INVOICEINTERESTPAID = t.childPaid;
    } else if (kReceiptMultis.contains(n)) {
        int32_t m = 0;
        if (Status s = GetReceiptMatter(m_ctx, INC.IncomeCode, m); !s) {
            tellReadFailure(s);
            clear(MAT), clear(CON), clear(PER);
        } else if (m > 0) {
            LoadMatterContext(m, false);
        } else {
            LoadContactContext(INC.FirmCode, false);
        }
    } else if (n == u"FIRMMAT" || n == u"CLIENTMAT" || n == u"ALLMAT") {
        LoadFirstMatterContact(MAT.JobCode);
    } else if (kPartyMultis.contains(n)) {
        // Only a loaded person of ContactType 0 shares an address with the firm.
        if (PER.ContactCode > 0 && PER.ContactType == 0)
            shareLoadedPersonAddress(PER, CON);
    }
}

} // namespace zarn
