#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "dictionary/tables/Documents.h"
#include "documents/data/DocumentGeneratorClass.h"
#include "platform/Status.h"

namespace zarn {

namespace automation {
class Object;
}

// Save flags: the two low bits choose how a generated document is saved,
// the bit of value 4 adds a PDF beside it.
namespace SaveFlags {
constexpr uint8_t Ask = 1;    // the save dialog, starting from the naming rule's name
constexpr uint8_t ByRule = 2; // under GetDocumentFileName's name, the dialog when it is taken
constexpr uint8_t AlsoPdf = 4;
constexpr uint8_t How = 3; // 0 or 3: not saved
} // namespace SaveFlags

// How one document is finished once merged.
struct DocumentOptions {
    bool promptBeforePrint = false;
    int copies = 0;      // 0: not printed
    int closeOption = 1; // 1 close when done, 0 leave it open and shown
    uint8_t saveFlags = SaveFlags::ByRule;
    QString* documentFile = nullptr; // receives the saved document's full name
};

// One e-mail of a pack or of the E-mails page: every text may hold tokens,
// the template's attachment too (one file, or a token that names one). The
// caller's files are attached as they are named, each whole.
struct EmailRequest {
    QString templateName;
    QString to, cc, bcc, from, replyTo, subject, text, attachment;
    QStringList files;
    bool html = false;
    bool replaceCrLf = false;
    bool autoSend = false;
};

// One item of a pack, in the order it was added.
struct PackLetter {
    int templateType = 0; // 0 document template, 1 e-mail template
    QString templateName; // a template file, or the e-mail's name
    bool promptBeforePrint = false;
    int printCopies = 0;
    int closeOption = 1;
    EmailRequest email;
};

// The generator's drivers: a document for one record or for each tagged
// record, packs of documents and e-mails, e-mails sent by SMTP or handed to
// the user's mail program, and the register entry each one leaves.
//
//   DocumentDriver gen(ctx);
//   gen.Prepare(AppUtility().TemplatesFolder(), false, true, 1);
//   gen.GenerateDocument(templates + "Fee Agreement.dot", "Matter", job, {.copies = 1});
//   gen.LoadPack(kitCode, false);
//   gen.GeneratePacks("Matter", false, taggedJobs, SaveFlags::ByRule);
//
// Results are 0 (done) or 5 (not done; the user has been told). A driver
// hosts the office control when none is hosted and releases it at its end,
// so every document of a pack shares one office start.
class DocumentDriver : public DocumentGeneratorClass {
public:
    explicit DocumentDriver(ThreadContext& ctx);
    ~DocumentDriver() override;

    int GenerateDocument(const QString& templateFile, const QString& context, int32_t id,
                         const DocumentOptions& options);
    int GenerateDocuments(const QString& templateFile, const QString& context, const std::vector<int32_t>& ids,
                          const DocumentOptions& options);
    int GeneratePack(const QString& context, int32_t id, uint8_t saveFlags);
    int GeneratePacks(const QString& context, bool perRecord, const std::vector<int32_t>& ids, uint8_t saveFlags);
    int GenerateEmail(const EmailRequest& email, const QString& context, int32_t id, uint8_t saveFlags);
    // Over tagged records; with auto send the failures are listed in
    // emailErrors and written to "emailsend.log". Always 0.
    int GenerateEmails(const EmailRequest& email, const QString& context, const std::vector<int32_t>& ids,
                       const std::vector<QString>& descriptions, uint8_t saveFlags);

    int AddPackTemplate(const QString& templateFile, bool prompt, int copies, int closeOption);
    int AddPackEmail(const EmailRequest& email);
    void ClearPack() { PACKLETTERS.clear(); }
    int PackItemCount() const { return int(PACKLETTERS.size()); }
    // The kit's items in order; with printAndSend its documents print and its e-mails go at once.
    void LoadPack(int32_t kitCode, bool printAndSend);

    int SaveDocument(const QString& templateFile, const QString& context, int32_t id, QString* documentFile,
                     uint8_t saveFlags);
    int PrintDocument(int copies, bool prompt);

    bool EvaluateSpecialField(const QString& name, QString& value) override;
    QString FormatValue(const QString& value, const QString& p3, const QString& p4,
                        const QString& defaultFormat) override;

    // Makes the office control; unset, the platform's automation.
    std::function<std::unique_ptr<automation::Object>(const QString& progId, QString* why)> makeControl;
    // Progress lines for the window that runs the driver ("Creating Document").
    std::function<void(const QString&)> progress;
    // Called after each entry the driver adds to the document register.
    std::function<void()> registerChanged;
    // A run over several records or pack items that enters its documents in
    // the register ends where every later entry would be refused too (the
    // station signed off): the window running it tells that once, with what
    // it left. Unset, a run goes on while the station is signed on and a
    // refused entry is shown at once. `what` names the document or e-mail,
    // `id` the record it is for.
    std::function<bool()> goesOn;
    std::function<void(const Status& s, const QString& what, int32_t id)> entryRefused;
    std::function<void(const QString& what, int32_t id)> notReached;
    // How long to wait for a background print before closing the document.
    int printWaitMs = 120000;

    std::vector<PackLetter> PACKLETTERS;
    bool DONTGENERATEWITHOUTEMAIL = false;
    QString EMAILERRORSTRING;
    QStringList emailErrors; // the failed e-mails of the last GenerateEmails run

private:
    int generateOne(const QString& templateFile, const QString& context, int32_t id, const DocumentOptions& options);
    // Tells the user, once, that the office failed the document; a merged
    // document is shown, an unfinished one closed. Not done.
    int officeFailed(const QString& templateFile, const QString& savedAs, bool merged);
    bool hostControl(bool& hostedHere);
    void releaseControl();
    bool continueAfterFailure();
    // Whether the run may begin its next document: always while nothing is
    // entered in the register.
    bool runGoesOn();
    void leave(const QString& what, int32_t id);
    void entryNotWritten(const Status& s, const QString& what, int32_t id);
    void say(const QString& text);
    void recordDocument(const QString& templateFile, const QString& context, int32_t id, const QString& file);
    // The e-mail's register entry, written before it is sent; nullopt,
    // the failure told, where it could not be.
    std::optional<Documents> recordEmail(const EmailRequest& email, const QString& context, int32_t id);
    // Whether the last e-mail went unsent because its register entry failed (told then).
    bool m_entryFailed = false;
    int sendThroughStore(const EmailRequest& m, const QString& body);
    int sendEmail(const EmailRequest& merged);

    ThreadContext& m_ctx;
    int m_hostDepth = 0;
    bool m_ownControl = false;
};

// The attachments of an e-mail sent without the user seeing it must lie under
// the documents or templates folder; the first that does not, or empty.
QString AttachmentOutsideFolders(const EmailRequest& merged);

} // namespace zarn
