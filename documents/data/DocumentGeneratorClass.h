#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "dictionary/tables/Authority.h"
#include "dictionary/tables/Chronology.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/EstimateItem.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterAuthority.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/Topic.h"
#include "dictionary/tables/WorkItems.h"
#include "documents/engine/LetterGeneratorClass.h"
#include "platform/Decimal.h"

namespace zarn {

class ThreadContext;

// The merge engine tied to the practice's data: the records a template's
// fields read (bound by prefix, MAT:ShortName ...), the template functions,
// the count and sum variables, the repeated-row lists of the practice and the
// records each document context loads.
//
//   DocumentGeneratorClass gen(ctx);
//   gen.Prepare(templatesFolder, false, true, 1);
//   gen.WPHANDLER->WORDCONTROL = automation::Object::create(gen.WPHANDLER->CREATE_WORD, &why);
//   gen.StartWordProcessor();
//   gen.GenerateDocument(folder + "Invoice.dot", "Invoice", invoiceCode, out + "Invoice 12.doc");
//   gen.Kill();
//
// Questions asked while generating (which contact person) go through the
// selectors below, which a new generator takes from the installed
// GeneratorQuestions; unset, a question counts as cancelled.
class DocumentGeneratorClass : public LetterGeneratorClass {
public:
    explicit DocumentGeneratorClass(ThreadContext& ctx);
    ~DocumentGeneratorClass() override;

    // templateMode: generates nothing from the data file (no names, no
    // multis); bindData false: only the multis, for the template editor.
    Level Prepare(const QString& templatesFolder, bool templateMode, bool bindData, int wordProcessor);
    // Releases what Prepare bound.
    void Kill();

    // One document from a template for a context ("Matter", "Invoice",
    // "Receipt", "Contact") saved as `saveAs` and closed. Done or Failed
    // (the user has been told).
    Level GenerateDocument(const QString& templateFile, const QString& context, int32_t id, const QString& saveAs);
    // Several templates for one context, the contact person asked at most once.
    Level GeneratePack(const QStringList& templateFiles, const QString& context, int32_t id, const QStringList& saveAs);
    // A text (an e-mail's subject or body, a label) merged for a context.
    Level GenerateText(QString& text, const QString& context, int32_t id, Destination destination);

    Level LocateContext() override;
    QString FormatValue(const QString& value, const QString& p3, const QString& p4,
                        const QString& defaultFormat) override;
    void ResetMultiCounts() override;
    void ResetMultiCount(const QString& name) override;

    // The context loading, public for the Documents register and tests.
    void LoadMatterContext(int32_t matter, bool mayPrompt);
    void LoadContactContext(int32_t firm, bool mayPrompt);
    bool NeedsContactPrompt();
    Level LoadFirstMatterContact(int32_t matter);
    int32_t CountFirmPeople(int32_t firm);
    void ShareContactAddress();
    // Called each time a context record has been loaded.
    virtual void ContextLoaded() {}

    // Template functions.
    static QString FormatField(ThreadContext& ctx, const QString& value, const QString& format, const QString& matter);
    static QString GetFirstMatterContactName(ThreadContext& ctx, const QString& matter, const QString& type);
    static QString GetContactBestAddress(const Contact& contact);

    // Which person of the matter (its MatterContact rows) or of the firm a
    // document is for: the person's code, 0 when cancelled.
    std::function<int32_t(int32_t jobCode)> selectMatterContact;
    std::function<int32_t(int32_t firmCode)> selectFirmPerson;
    // Any contact, for the solicitor lists: its code, 0 when cancelled.
    std::function<int32_t()> selectContact;
    // PromptForEntry's window: the value entered, empty when cancelled.
    std::function<QString(int kind, const QString& picture, const QString& description)> promptForEntry;

    // Record buffers the formulas read.
    Authority AUT;
    Chronology CHR;
    Topic TOP;
    EstimateItem ESI;
    Contact CON;
    Matter MAT;
    Person PER;
    Income INC;
    ReceiptAllocation RCA;
    Invoice INV;
    WorkItems WKI;
    MatterContact MTC;
    MatterAuthority MAU;
    Solicitor SOL;
    System SYS;

    int32_t COUNTAUTH = 0, COUNTCHRONO = 0, COUNTESTITEM = 0, COUNTWIP = 0, COUNTDISB = 0, COUNTINVOICE = 0,
            COUNTRECEIPT = 0, COUNTRECALLOC = 0, COUNTMATTER = 0, COUNTFIRM = 0, COUNTCONTACT = 0,
            COUNTMATTERCONTACT = 0, COUNTMATTERPLAINTIFFS = 0, COUNTMATTERDEFENDANTS = 0, COUNTMATTERCROSSCLAIMANTS = 0,
            COUNTMATTERCROSSDEFENDANTS = 0;
    struct Sums {
        Decimal wipGst{0, 2}, wipPrice{0, 2}, wipPriceIncGst{0, 2}, wipHours{0, 2}, wipDays{0, 2}, wipDiscounts{0, 2},
            wipFixed{0, 2};
        Decimal disbGst{0, 2}, disbPrice{0, 2}, disbPriceIncGst{0, 2};
        Decimal recTotal{0, 2};
        Decimal invGst{0, 2}, invTotal{0, 2}, invPaid{0, 2}, invInterest{0, 2}, invInterestPaid{0, 2};
        Decimal esiPriceFrom{0, 2}, esiPriceTo{0, 2};
    } SUM;
    Decimal INVOICEINTEREST{0, 2};
    Decimal INVOICEINTERESTPAID{0, 2};
    Decimal GSTRATE{0, 2};
    uint8_t GSTINCLUSIVE = 1, GSTEXCLUSIVE = 0, GSTFREE = 2;

    bool PROMPTFORCONTACT = false;
    bool CONTACTPROMPTED = false;
    bool GENERATINGPACK = false;
    bool PACKCONTACTPROMPTED = false;
    int32_t PACKCONTACTID = 0;
    bool TRACKDOCUMENTS = false;

protected:
    // Tells the user, in one message, that the office failed the document
    // made from templateFile (a lost connection, or the office's own words);
    // savedAs names the file when it had been saved.
    void tellOfficeFailure(const QString& templateFile, const QString& savedAs);
    // Loads the records of a context for the next merge.
    Level setContext(const QString& context, int32_t id);
    Level SetMulti(const QString& name, const QString& order) override;
    Level SetMultiContext() override;
    void LoadMultiRecord(const QString& name) override;
    void AccumulateMultiTotals(const QString& name) override;

private:
    struct RecordViews;
    void bindNames();
    // The multis by the context they need, over record sources they share.
    void defineMultis();
    RecordViews makeRecordViews();
    template <class T>
    std::shared_ptr<MultiView> tableView(const char* prefix, std::function<void(const T&)> loadRow);
    void defineContextMultis(const RecordViews& v);
    void defineSolicitorMultis(const RecordViews& v);
    void definePracticeMultis(const RecordViews& v);
    // A record fetched into a buffer, or the buffer cleared; a failed read is
    // told. Defined in GeneratorBuffers.h.
    template <class T>
    bool load(T& buffer, const KeyRef& key, const KeyValues& values);
    template <class T>
    void clear(T& buffer);

    ThreadContext& m_ctx;
    bool m_bound = false;
};

// The matter a context names, in `matter`: the id itself for "Matter", the
// invoice's matter for "Invoice", the receipt's one matter for "Receipt",
// else 0. A read that failed answers its failure, and `matter` is then 0.
[[nodiscard]] Status GetContextMatter(ThreadContext& ctx, const QString& context, int32_t id, int32_t& matter);
// The one matter of a receipt's allocations, in `matter`: 0 when none names a
// matter, -1 when they span more than one (or an allocated invoice is gone).
// A read that failed answers its failure and is none of these: `matter` is 0.
[[nodiscard]] Status GetReceiptMatter(ThreadContext& ctx, int32_t receipt, int32_t& matter);

} // namespace zarn
