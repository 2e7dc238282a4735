/*
 * Drives the generation of documents, packs and e-mails from templates on top of
 * DocumentGeneratorClass, which does the merging itself. hostControl and releaseControl count
 * nested users of the word-processor control, so a batch starts the office once and only the call
 * that started it stops it. Each entry point that needs the office hosts first and releases after
 * every successful host. One document goes through CreateDoc, the body, headers and footers,
 * FinaliseDoc, save, print and close, with the control's failures collected so one failure gives
 * one message. E-mails are merged part by part and then sent by SMTP, through the store control or
 * through the desktop mail program. What is made is entered in the Documents register, and the
 * optional callbacks replace the default prompts and checks when set.
 */
#include "documents/generator/DocumentDriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Documents.h"
#include "dictionary/tables/Emails.h"
#include "dictionary/tables/Kit.h"
#include "dictionary/tables/KitItem.h"
#include "documents/generator/DocumentFileNames.h"
#include "framework/net/EmailSendLog.h"
#include "framework/net/EmailSenderClass.h"
#include "framework/net/SmtpPassword.h"
#include "framework/net/StoreAccount.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "platform/AddressList.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/Picture.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "platform/UserFiles.h"
#include "platform/automation/Automation.h"

namespace zarn {

namespace {

// Return codes of the entry points: kDone is 0, and anything not done gives kNotDone.
constexpr int kDone = 0;
constexpr int kNotDone = 5;

// The character references left in a body made plain ("&amp;", "&#8212;"),
// as the reader of a plain-text mail should see them; unknown ones stay.
QString decodeCharacterReferences(const QString& text)
{
    // Matches decimal references of up to seven digits, hex of up to six, and names of two to
    // eight letters. Anything else is not matched and stays.
    static const QRegularExpression reference(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z]{2,8});"));
    static const QHash<QString, QString>
        named{{QStringLiteral("amp"), QStringLiteral("&")},       {QStringLiteral("lt"), QStringLiteral("<")},
              {QStringLiteral("gt"), QStringLiteral(">")},        {QStringLiteral("quot"), QStringLiteral("\"")},
              {QStringLiteral("apos"), QStringLiteral("'")},      {QStringLiteral("nbsp"), QStringLiteral(" ")},
              {QStringLiteral("ndash"), QString(QChar(0x2013))},  {QStringLiteral("mdash"), QString(QChar(0x2014))},
              {QStringLiteral("lsquo"), QString(QChar(0x2018))},  {QStringLiteral("rsquo"), QString(QChar(0x2019))},
              {QStringLiteral("ldquo"), QString(QChar(0x201C))},  {QStringLiteral("rdquo"), QString(QChar(0x201D))},
              {QStringLiteral("hellip"), QString(QChar(0x2026))}, {QStringLiteral("euro"), QString(QChar(0x20AC))},
              {QStringLiteral("pound"), QString(QChar(0x00A3))},  {QStringLiteral("copy"), QString(QChar(0x00A9))},
              {QStringLiteral("reg"), QString(QChar(0x00AE))},    {QStringLiteral("deg"), QString(QChar(0x00B0))}};
    QString out;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        QString decoded;
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
            const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            // Zero, values past U+10FFFF and surrogates are left as written. "&#8212;" becomes an
            // em dash, while "&#xD800;" stays.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t c = code;
                decoded = QString::fromUcs4(&c, 1);
            }
        } else {
            decoded = named.value(name);
        }
        // An unknown name or a refused number leaves the reference in the text: from does not
        // move, so the next copy takes the reference along.
        if (decoded.isEmpty())
            continue;
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += decoded;
        from = m.capturedEnd();
    }
    // Copies whatever follows the last decoded reference.
    out += QStringView(text).mid(from);
    return out;
}

const QString kDocumentError = QStringLiteral("Document Error");

QString templateMissing(const QString& file)
{
    return QStringLiteral("The template (") + file + QStringLiteral(") does not exist. It will not be generated");
}

// What a run names a document or e-mail it did not make, or whose entry it did not write.
QString documentName(const QString& templateFile)
{
    // Reports name a document by the template's file name only, never its folder.
    return QStringLiteral("the document from ") + QFileInfo(templateFile).fileName();
}

QString emailName(const QString& templateName)
{
    return QStringLiteral("the e-mail \"") + templateName.trimmed() + QLatin1Char('"');
}

QString packLetterName(const PackLetter& item)
{
    // Type 1 is an e-mail; any other type is named as a document.
    return item.templateType == 1 ? emailName(item.templateName) : documentName(item.templateName);
}

QString smtpSetting(const char* key)
{
    // Every SMTP setting comes from the Config section, and an unset one reads as an empty text.
    return AppUtility().GetSetting(QStringLiteral("Config"), QString::fromLatin1(key), QString());
}

// The files a merged e-mail attaches: the template's own, then the caller's,
// each as it stands but for blanks around it.
QStringList namedAttachments(const EmailRequest& m)
{
    QStringList out;
    // The template's attachment comes first even when it is empty. Items are trimmed and blank
    // ones dropped, so " a.pdf " is listed as "a.pdf".
    for (const QString& item : QStringList{m.attachment} + m.files) {
        const QString p = item.trimmed();
        if (!p.isEmpty())
            out << p;
    }
    return out;
}

// How a pack's document item is finished.
DocumentOptions optionsOf(const PackLetter& item, uint8_t saveFlags)
{
    // documentFile stays null, so GenerateDocument gives each document its own saved name.
    return {.promptBeforePrint = item.promptBeforePrint,
            .copies = item.printCopies,
            .closeOption = item.closeOption,
            .saveFlags = saveFlags,
            .documentFile = nullptr};
}

} // namespace

QString AttachmentOutsideFolders(const EmailRequest& merged)
{
    for (const QString& file : namedAttachments(merged)) {
        // Each attachment is expanded against the DOCUMENTS folder before the check. The first one
        // outside both folders is returned as written, and an empty answer means every attachment
        // is inside or there are none.
        const QString path = AppUtility().ExpandPath(file, QStringLiteral("DOCUMENTS"), false);
        if (!IsUnderFolder(path, AppUtility().DocumentsFolder())
            && !IsUnderFolder(path, AppUtility().TemplatesFolder()))
            return file;
    }
    return {};
}

DocumentDriver::DocumentDriver(ThreadContext& ctx) : DocumentGeneratorClass(ctx), m_ctx(ctx) {}

DocumentDriver::~DocumentDriver() = default;

// Progress goes only to the progress callback; without one nothing is shown.
void DocumentDriver::say(const QString& text)
{
    if (progress)
        progress(text);
}

bool DocumentDriver::hostControl(bool& hostedHere)
{
    hostedHere = false;
    // When a control is already hosted, by the caller or by an outer call, only the depth grows.
    // hostedHere stays false so the caller does not treat the office as its own.
    if (WPHANDLER->WORDCONTROL) {
        ++m_hostDepth;
        return true;
    }
    say(QStringLiteral("Loading Word"));
    QString why;
    // When makeControl is set, it creates the control in place of the automation layer.
    WPHANDLER->WORDCONTROL = makeControl ? makeControl(WPHANDLER->CREATE_WORD, &why)
                                         : automation::Object::create(WPHANDLER->CREATE_WORD, &why);
    if (!WPHANDLER->WORDCONTROL) {
        showMessage(QStringLiteral("Generate Letter"),
                    QStringLiteral("The Office Control File (") + paths::programFolder()
                        + QStringLiteral("libzarnoffice.so")
                        + QStringLiteral(") is missing! You may need to re-install Zarn.||") + why,
                    Icon::Question);
        return false;
    }
    if (StartWordProcessor() != Level::Done) {
        // The control is dropped and the depth is not raised, so a failed host must not be
        // followed by releaseControl.
        WPHANDLER->WORDCONTROL.reset();
        // Which message is shown depends only on whether an soffice executable is found on the
        // path.
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
            showMessage(QStringLiteral("Generate Letter"),
                        QStringLiteral("Zarn was unable to start the word processor: LibreOffice is not installed.||"
                                       "Install the package libreoffice-writer and generate the letter again."),
                        Icon::Information);
        else
            showMessage(QStringLiteral("Generate Letter"),
                        QStringLiteral("Zarn was unable to connect to Word.||Try to generate the letter again. If this "
                                       "problem persists please contact support."),
                        Icon::Information);
        return false;
    }
    hostedHere = true;
    // Marks the control as this driver's, so the outermost releaseControl stops the office.
    m_ownControl = true;
    ++m_hostDepth;
    return true;
}

void DocumentDriver::releaseControl()
{
    // A control the caller hosted stays theirs.
    if (--m_hostDepth == 0 && m_ownControl) {
        // Reached only when the last nested user releases, so every successful hostControl needs
        // exactly one releaseControl.
        StopWordProcessor();
        m_ownControl = false;
    }
}

bool DocumentDriver::continueAfterFailure()
{
    // No is the default button.
    return ask(kDocumentError,
               QStringLiteral("An error occured during the document generation, one of the documents has not "
                              "generated properly.|Do you want to continue?"),
               Icon::Question, Button::Yes | Button::No, Button::No)
           == Button::Yes;
}

bool DocumentDriver::runGoesOn()
{
    // Without document tracking a run never stops early. With it, goesOn decides, or else whether
    // the user has signed off.
    if (!TRACKDOCUMENTS)
        return true;
    return goesOn ? goesOn() : !GlobalSecurity().SignedOff();
}

void DocumentDriver::leave(const QString& what, int32_t id)
{
    if (notReached)
        notReached(what, id);
}

void DocumentDriver::entryNotWritten(const Status& s, const QString& what, int32_t id)
{
    // When entryRefused is set it takes the report; otherwise the file error is shown.
    if (entryRefused)
        entryRefused(s, what, id);
    else
        showFileError(s);
}

int DocumentDriver::GenerateDocument(const QString& templateFile, const QString& context, int32_t id,
                                     const DocumentOptions& options)
{
    // A missing template is reported, and nothing is hosted.
    if (!QFileInfo(templateFile).isFile()) {
        showMessage(QStringLiteral("Generate Document"), templateMissing(templateFile), Icon::Information);
        return kNotDone;
    }
    // Reset for each document, so a contact chosen for one is asked for again in the next.
    CONTACTPROMPTED = false;
    // The options are copied, so clearing the save bits for one template leaves the caller's
    // options untouched.
    DocumentOptions o = options;
    // A template may be set never to have its documents saved.
    if (AppUtility()
            .GetSetting(QStringLiteral("PromptToSaveTemplate"), QFileInfo(templateFile).fileName(), QStringLiteral("1"))
            .trimmed()
        == QLatin1String("0"))
        o.saveFlags &= ~SaveFlags::How;
    QString saved;
    // Without a caller's string the saved name still has somewhere to go, because the register
    // entry below needs it.
    if (!o.documentFile)
        o.documentFile = &saved;
    // Cleared first, so a name left over from an earlier document cannot enter this one in the
    // register.
    o.documentFile->clear();

    bool hostedHere = false;
    if (!hostControl(hostedHere))
        return kNotDone;
    const int result = generateOne(templateFile, context, id, o);
    // The control is released before the register entry is written, so any question recordDocument
    // asks may come after the office has stopped.
    releaseControl();
    // A document is entered in the register when, and only when, its file was saved.
    if (TRACKDOCUMENTS && !TEMPLATEMODE && !o.documentFile->isEmpty())
        recordDocument(templateFile, context, id, *o.documentFile);
    return result;
}

int DocumentDriver::generateOne(const QString& templateFile, const QString& context, int32_t id,
                                const DocumentOptions& o)
{
    WordProcessorClass& wp = *WPHANDLER;
    // Multi counts start again from zero for each document.
    ResetMultiCounts();
    say(QStringLiteral("Generating ") + QFileInfo(templateFile).fileName() + QStringLiteral(" : Please Wait"));
    // Both the original and the current context are upper-cased. EvaluateSpecialField uses the
    // original.
    ORIGCONTEXT = CURRENTCONTEXT = context.toUpper();
    ORIGCONTEXTID = CURRENTCONTEXTID = id;
    say(QStringLiteral("Creating Document"));
    // CreateDoc is retried for as long as the user answers Yes, the default. No gives up before
    // any failure is collected.
    while (!wp.isTrue(wp.CreateDoc(templateFile))) {
        if (ask(QStringLiteral("Generate Letter"),
                QStringLiteral("Zarn was unable to create the new Word Document. Would you like to try again?"),
                Icon::Exclamation, Button::Yes | Button::No, Button::Yes)
            != Button::Yes)
            return kNotDone;
    }
    // From here a call the office fails fails the document, with one message.
    wp.collectFailures(true);
    // The guard turns collection off on every return, which also forgets the kept failure.
    const auto collected = qScopeGuard([&wp] { wp.collectFailures(false); });
    say(QStringLiteral("Preparing to Process Document"));
    setContext(context, id);
    Level merged = ProcessDocumentBody();
    // Headers and footers are merged only after a complete body with no failure.
    if (merged == Level::Done && !wp.failed())
        merged = ProcessHeadersAndFooters();
    // The office's failure is checked before the merge result, so a failed call gives its own
    // message rather than the general one. It is reported as an unmerged document.
    if (wp.failed())
        return officeFailed(templateFile, *o.documentFile, false);
    if (merged != Level::Done) {
        showMessage(kDocumentError,
                    QStringLiteral("A problem arose while trying to generate the document. It was not completed"),
                    Icon::Question);
        wp.CloseDoc();
        return kNotDone;
    }
    // The cursor goes back to the first line before the document is finalised and saved.
    wp.GoToLine(1);
    say(QStringLiteral("Document Generated!"));
    wp.FinaliseDoc();
    int closeOption = o.closeOption;
    // Saving is skipped after a failure in GoToLine or FinaliseDoc, and the next check reports
    // that failure.
    int result = wp.failed() ? kNotDone : SaveDocument(templateFile, context, id, o.documentFile, o.saveFlags);
    if (wp.failed())
        return officeFailed(templateFile, *o.documentFile, true);
    // A document that could not be saved is neither printed nor closed: the
    // user still has it in front of them.
    if (result != kDone) {
        closeOption = 0;
    } else if (PrintDocument(o.copies, o.promptBeforePrint) != kDone) {
        // Not printing is the user's choice, not a failure of the document.
    }
    if (wp.failed())
        return officeFailed(templateFile, *o.documentFile, true);
    // Close option 0 leaves the document open, and the result is kDone unless the save failed.
    if (closeOption == 0) {
        wp.SetVisible(true);
        wp.SetActive(true);
        wp.SetScreenUpdating(true);
        return wp.failed() ? officeFailed(templateFile, *o.documentFile, true) : result;
    }
    // A document printing in the background closes only when it is done.
    QElapsedTimer waited;
    waited.start();
    // Polls every 50 ms while the control reports printing, for no longer than printWaitMs, then
    // closes the document in any case.
    while (wp.isTrue(wp.IsPrinting()) && waited.elapsed() < printWaitMs)
        QThread::msleep(50);
    say(QStringLiteral("Closing Word"));
    wp.CloseDoc();
    return wp.failed() ? officeFailed(templateFile, *o.documentFile, true) : result;
}

int DocumentDriver::officeFailed(const QString& templateFile, const QString& savedAs, bool merged)
{
    WordProcessorClass& wp = *WPHANDLER;
    tellOfficeFailure(templateFile, savedAs);
    // OfficeRunning goes straight to the control, so it still answers while the kept failure
    // blocks every call made through send.
    if (!wp.OfficeRunning())
        return kNotDone;
    // The office still has the document: a merged one stays in front of the
    // user (as after a save they cancelled), an unfinished one is closed unsaved.
    if (merged) {
        wp.SetVisible(true);
        wp.SetActive(true);
        wp.SetScreenUpdating(true);
    } else {
        wp.CloseDoc();
    }
    // Returns kNotDone whatever state the office is in.
    return kNotDone;
}

int DocumentDriver::SaveDocument(const QString& templateFile, const QString& context, int32_t id, QString* documentFile,
                                 uint8_t saveFlags)
{
    // Only the How bits decide whether and how to save. Any other How value saves nothing, returns
    // kDone and names no file.
    const int how = saveFlags & SaveFlags::How;
    if (how != SaveFlags::Ask && how != SaveFlags::ByRule)
        return kDone;
    say(QStringLiteral("Saving Document"));
    WordProcessorClass& wp = *WPHANDLER;
    // The name built by rule may be empty. Then there is no folder to create, and the dialog
    // starts in the documents folder.
    const QString built = GetDocumentFileName(m_ctx, templateFile, context, id);
    const QString folder = built.isEmpty() ? QString() : QFileInfo(built).path();
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        // ByRule creates a missing folder without asking; Ask asks first. After a No the save
        // still goes on to the dialog with the folder missing.
        const bool create = how == SaveFlags::ByRule
                            || askYesNo(QStringLiteral("Create folder?"),
                                        QStringLiteral("The document management system is capable of creating a "
                                                       "folder for you to save your documents into for this "
                                                       "matter.||As the folder (")
                                            + folder
                                            + QStringLiteral(") does not exist would you like Zarn to create the "
                                                             "folder for you?"),
                                        Icon::Question, Button::Yes);
        // A folder that cannot be created stops the save before any dialog opens.
        if (create && AppUtility().CreateFolderTree(folder) != Level::Done) {
            showMessage(QStringLiteral("Create folder"),
                        QStringLiteral("The folder could not be created. The file will not be saved"));
            return kNotDone;
        }
    }
    // A typed name gains its extension here, in every dialog, so the name
    // asked about is the one written: the dialog itself never asks.
    const auto chooseName = [&]() {
        return prompt().chooseFile({.kind = FileChoice::Kind::Save,
                                    .title = QStringLiteral("Select name and location for the document"),
                                    .path = built.isEmpty() ? AppUtility().DocumentsFolder() : built,
                                    .filter = QStringLiteral("Word Documents (*.doc)"),
                                    .askToReplace = false});
    };
    // The extension comes from the built name, or from the template when no name was built.
    const QString extension = built.isEmpty() ? DocumentExtension(templateFile) : QFileInfo(built).suffix();
    QString name;
    // A name built by rule is used without a dialog only when no file of that name exists yet.
    // Otherwise the user chooses, starting at the built name.
    if (how == SaveFlags::ByRule && !built.isEmpty() && !QFileInfo::exists(built)) {
        name = built;
    } else {
        for (;;) {
            name = chooseName();
            if (name.isEmpty())
                return kDone; // cancelled: nothing saved
            // The extension is added before the replace question, so the file asked about is the
            // one written. Answering No to replacing opens the dialog again.
            name = SaveNameWithExtension(name, extension);
            if (replaceAllowed(name, QStringLiteral("Save Document")))
                break;
        }
    }
    wp.SaveDoc(name, false);
    // Only a file the office wrote is the document's: a failed save names none.
    if (wp.failed())
        return kNotDone;
    // Even after an answer from the office, the file must exist before its name is handed back.
    if (!QFileInfo(name).isFile()) {
        showMessage(QStringLiteral("Save Document"),
                    QStringLiteral("LibreOffice Writer did not write the document ") + name
                        + QStringLiteral(". It has not been saved."),
                    Icon::Exclamation);
        return kNotDone;
    }
    // Set only at this point, so the register only ever sees a file that exists.
    if (documentFile)
        *documentFile = name;
    if (saveFlags & SaveFlags::AlsoPdf) {
        // The office keeps a PDF already there (a signed copy) and numbers
        // the new one: the user is told the name it took.
        const QString pdf = PdfCopyName(name);
        const QFileInfo document(name);
        // Only the last suffix is cut: "/docs/A.v2.doc" gives "/docs/A.v2.pdf" as the plain PDF
        // name.
        const QString stem = document.suffix().isEmpty()
                                 ? name
                                 : QString(document.path() + QLatin1Char('/') + document.completeBaseName());
        const QString plain = stem + QStringLiteral(".pdf");
        wp.SaveDocAsPDF();
        // The user is told only when the export did not fail and the copy's name differs from the
        // plain name.
        if (!wp.failed() && pdf != plain)
            showMessage(QStringLiteral("Save Document"),
                        QStringLiteral("The folder already holds ") + QFileInfo(plain).fileName()
                            + QStringLiteral(", which has been kept. The PDF copy of this document was saved as ")
                            + QFileInfo(pdf).fileName() + QStringLiteral(" (") + pdf + QStringLiteral(")."),
                        Icon::Information);
    }
    return kDone;
}

int DocumentDriver::PrintDocument(int copies, bool prompt)
{
    // With no copies there is no print and no question, and the step counts as done.
    if (copies <= 0)
        return kDone;
    say(QStringLiteral("Printing Document"));
    // Any answer but Yes skips printing. generateOne does not treat that as a failure.
    if (prompt
        && ask(QStringLiteral("Print Document"),
               QStringLiteral("Zarn is ready to send document to the printer.|Please prepare the printer for "
                              "printing.||Click Yes to print the document, Cancel if you do not want to print the "
                              "document"),
               Icon::Exclamation, Button::Yes | Button::Cancel, Button::Yes)
               != Button::Yes)
        return kNotDone;
    // Printed in the background; generateOne later waits on IsPrinting before it closes the
    // document.
    WPHANDLER->PrintDoc(copies, true);
    return kDone;
}

int DocumentDriver::GenerateDocuments(const QString& templateFile, const QString& context,
                                      const std::vector<int32_t>& ids, const DocumentOptions& options)
{
    bool hostedHere = false;
    // An empty list does nothing and never starts the office.
    if (ids.empty())
        return kDone;
    // Hosted once for the whole list, so the office is not restarted between documents.
    if (!hostControl(hostedHere))
        return kNotDone;
    int result = kDone;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!runGoesOn()) {
            // Every id not yet generated is reported through leave, the current one included.
            for (std::size_t left = i; left < ids.size(); ++left)
                leave(documentName(templateFile), ids[left]);
            break;
        }
        DocumentOptions o = options;
        // Each document saves under its own name; the caller's documentFile is not shared across
        // ids.
        o.documentFile = nullptr;
        // After a failure the user is asked whether to go on only while the run itself goes on. A
        // stopped run is caught by the check at the next id.
        if (GenerateDocument(templateFile, context, ids[i], o) != kDone && runGoesOn() && !continueAfterFailure()) {
            result = kNotDone;
            break;
        }
    }
    releaseControl();
    return result;
}

int DocumentDriver::AddPackTemplate(const QString& templateFile, bool prompt, int copies, int closeOption)
{
    if (!QFileInfo(templateFile).isFile()) {
        showMessage(QStringLiteral("Add Pack Template"), templateMissing(templateFile));
        return kNotDone;
    }
    // Type 0 is a document, and only the template's existence is checked here.
    PACKLETTERS.push_back({.templateType = 0,
                           .templateName = templateFile,
                           .promptBeforePrint = prompt,
                           .printCopies = copies,
                           .closeOption = closeOption,
                           .email = {}});
    return kDone;
}

int DocumentDriver::AddPackEmail(const EmailRequest& email)
{
    // An e-mail item never prints and gets close option 1.
    PACKLETTERS.push_back({.templateType = 1,
                           .templateName = email.templateName,
                           .promptBeforePrint = false,
                           .printCopies = 0,
                           .closeOption = 1,
                           .email = email});
    return kDone;
}

void DocumentDriver::LoadPack(int32_t kitCode, bool printAndSend)
{
    // The pack is emptied first, so a read failure leaves it empty.
    ClearPack();
    std::vector<KitItem> items;
    if (Status s = m_ctx.file<KitItem>().read(items, KitItem::KitOrderKey, {kitCode}); !s) {
        showFileError(s);
        return;
    }
    const QString practiceEmail = SYS.EMAIL.trimmed();
    for (const KitItem& item : items) {
        if (item.TEMPLATETYPE == 1) {
            std::optional<Emails> email;
            if (Status s = m_ctx.file<Emails>().readFirst(email, Emails::EmailNameKey, {item.TEMPLATEFILE}); !s) {
                showFileError(s);
                continue;
            }
            // A first record whose name is not exactly the item's counts as missing, and the item
            // is skipped with a message.
            if (!email || email->NAME != item.TEMPLATEFILE) {
                showMessage(QStringLiteral("Add Pack Email"),
                            QStringLiteral("The email template ") + item.TEMPLATEFILE
                                + QStringLiteral(" does not exist! It will not be generated."),
                            Icon::Information);
                continue;
            }
            // Sender and reply-to are the practice's address, and printAndSend marks the e-mail
            // for automatic sending.
            AddPackEmail({.templateName = email->NAME,
                          .to = email->TOADDRESS,
                          .cc = email->CCADDRESS,
                          .bcc = email->BCCADDRESS,
                          .from = practiceEmail,
                          .replyTo = practiceEmail,
                          .subject = email->SUBJECT,
                          .text = email->Text,
                          .attachment = email->ATTACHMENT,
                          .html = email->HTML != 0,
                          .replaceCrLf = email->REPLACECRLF != 0,
                          .autoSend = printAndSend});
        } else {
            const QString path = AppUtility().ExpandPath(item.TEMPLATEFILE, QStringLiteral("Templates"), false);
            // With printAndSend a document prints as its kit item says and then closes. Otherwise
            // it is neither printed nor closed.
            if (printAndSend)
                AddPackTemplate(path, item.PROMPTBEFOREPRINTING != 0, item.COPIES, 1);
            else
                AddPackTemplate(path, false, 0, 0);
        }
    }
}

int DocumentDriver::GeneratePack(const QString& context, int32_t id, uint8_t saveFlags)
{
    bool hostedHere = false;
    // The office is started only when the pack holds a document; a pack of e-mails alone needs
    // none.
    const bool anyDocument =
        std::any_of(PACKLETTERS.begin(), PACKLETTERS.end(), [](const PackLetter& p) { return p.templateType == 0; });
    if (anyDocument && !hostControl(hostedHere))
        return kNotDone;
    // GENERATINGPACK and the pack's contact state hold only for this pack. The flag is cleared
    // again however the loop ends.
    GENERATINGPACK = true;
    PACKCONTACTPROMPTED = false;
    PACKCONTACTID = 0;
    int result = kDone;
    for (std::size_t i = 0; i < PACKLETTERS.size(); ++i) {
        if (!runGoesOn()) {
            for (std::size_t left = i; left < PACKLETTERS.size(); ++left)
                leave(packLetterName(PACKLETTERS[left]), id);
            break;
        }
        const PackLetter& item = PACKLETTERS[i];
        int r;
        if (item.templateType == 1)
            r = GenerateEmail(item.email, context, id, saveFlags);
        else
            r = GenerateDocument(item.templateName, context, id, optionsOf(item, saveFlags));
        if (r != kDone && runGoesOn() && !continueAfterFailure()) {
            result = kNotDone;
            break;
        }
    }
    GENERATINGPACK = false;
    if (anyDocument) {
        // Only the call that started the office shows it at the end. Under GeneratePacks, which
        // hosts first, hostedHere is false and nothing is shown here.
        if (hostedHere && WPHANDLER->WORDCONTROL) {
            WPHANDLER->SetVisible(true);
            WPHANDLER->SetActive(true);
            WPHANDLER->SetScreenUpdating(true);
        }
        releaseControl();
    }
    return result;
}

int DocumentDriver::GeneratePacks(const QString& context, bool perRecord, const std::vector<int32_t>& ids,
                                  uint8_t saveFlags)
{
    bool hostedHere = false;
    // Hosts even when the pack holds no document, so every GeneratePack inside finds the control
    // already there.
    if (!hostControl(hostedHere))
        return kNotDone;
    int result = kDone;
    if (perRecord) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (!runGoesOn()) {
                for (std::size_t left = i; left < ids.size(); ++left)
                    for (const PackLetter& item : PACKLETTERS)
                        leave(packLetterName(item), ids[left]);
                break;
            }
            // GeneratePack fails only when hosting fails or the user chose not to go on, and
            // either one ends the run.
            if ((result = GeneratePack(context, ids[i], saveFlags)) != kDone)
                break;
        }
    } else {
        for (const PackLetter& item : PACKLETTERS) {
            int r;
            if (item.templateType == 1)
                r = GenerateEmails(item.email, context, ids, {}, saveFlags);
            else
                r = GenerateDocuments(item.templateName, context, ids, optionsOf(item, saveFlags));
            // GenerateEmails always returns kDone, so only document items can make the result
            // kNotDone. A failing item does not stop the next one.
            if (r != kDone)
                result = kNotDone;
        }
    }
    releaseControl();
    return result;
}

int DocumentDriver::GenerateEmail(const EmailRequest& email, const QString& context, int32_t id, uint8_t)
{
    CONTACTPROMPTED = false;
    ResetMultiCounts();
    say(QStringLiteral("Generating ") + email.templateName + QStringLiteral(" : Please Wait"));
    EMAILERRORSTRING.clear();
    EmailRequest m = email;
    bool merged = true;
    // A failure in any part sends nothing: never an e-mail with raw tokens.
    for (QString* part : {&m.to, &m.cc, &m.bcc, &m.subject, &m.attachment})
        merged = merged && GenerateText(*part, context, id, Destination::Text) == Level::Done;
    // Merging stops at the first part that fails, because merged && skips the rest. A recipient is
    // any '@' in to, cc or bcc after merging, so "Smith" alone is none.
    const bool hasRecipient = merged && QString(m.to + m.cc + m.bcc).contains(QLatin1Char('@'));
    int result = kNotDone;
    m_entryFailed = false;
    // When DONTGENERATEWITHOUTEMAIL is off, an e-mail with no recipient still has its body merged
    // and is sent.
    if (merged && (hasRecipient || !DONTGENERATEWITHOUTEMAIL)
        && GenerateText(m.text, context, id, email.html ? Destination::Html : Destination::Text) == Level::Done) {
        // An empty sender falls back to the backup SMTP address, and an empty reply-to falls back
        // to the sender.
        if (m.from.trimmed().isEmpty())
            m.from = smtpSetting("BackUpSMTPFrom");
        if (m.replyTo.trimmed().isEmpty())
            m.replyTo = m.from;
        // The register holds the e-mail before it goes: one whose entry
        // cannot be written is not sent, and one that does not go leaves none.
        std::optional<Documents> entry;
        // The entry is written from the request as given, not as merged.
        if (TRACKDOCUMENTS && !(entry = recordEmail(email, context, id))) {
            m_entryFailed = true;
        } else {
            result = sendEmail(m);
            // An e-mail that did not go has its entry removed; one that went is reported to
            // registerChanged.
            if (entry && result != kDone) {
                if (Status s = m_ctx.file<Documents>().remove(*entry); !s)
                    showFileError(s);
            } else if (entry && registerChanged) {
                registerChanged();
            }
        }
    } else if (merged && !hasRecipient) {
        EMAILERRORSTRING = QStringLiteral("No e-mail address for ") + email.templateName;
    }
    // Nothing is shown here for automatic sends or refused register entries: GenerateEmails logs
    // the first, and entryNotWritten has already reported the second.
    if (result != kDone && !email.autoSend && !m_entryFailed)
        showMessage(QStringLiteral("Generate Email"), QStringLiteral("An error occurred while trying to generate the ")
                                                          + email.templateName + QStringLiteral(" email template for ")
                                                          + m.to + QStringLiteral("."));
    return result;
}

int DocumentDriver::sendEmail(const EmailRequest& m)
{
    QString body = m.text;
    // "a\r\nb" becomes "a<br>b": carriage returns go first, so each line end gives one break.
    if (m.html && m.replaceCrLf)
        body = body.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    const QString server = smtpSetting("BackUpSMTPServer").trimmed();
    // Automatic sending uses SMTP when a backup server is set, and the store control otherwise. An
    // e-mail that is not sent automatically goes to the desktop mail program.
    if (m.autoSend && !server.isEmpty()) {
        if (const QString outside = AttachmentOutsideFolders(m); !outside.isEmpty()) {
            EMAILERRORSTRING = QStringLiteral("To: ") + m.to + QStringLiteral(" : the attachment ") + outside
                               + QStringLiteral(" is not under the documents or templates folder and was not sent");
            return kNotDone;
        }
        QString error;
        QStringList files;
        // Attachments are expanded against DOCUMENTS. An unset or non-numeric port reads as 0.
        for (const QString& file : namedAttachments(m))
            files << AppUtility().ExpandPath(file, QStringLiteral("DOCUMENTS"), false);
        const Level sent =
            SendEmailFiles(m.to, m.cc, m.bcc, m.from, m.replyTo, m.subject, body, files, server,
                           smtpSetting("BackUpSMTPUsername"), smtpPassword(QStringLiteral("BackUpSMTPPassword")),
                           m.html, smtpSetting("BackUpSMTPPort").toInt(), true, &error);
        // The error text is cleared on success, so no old one is logged.
        EMAILERRORSTRING = sent == Level::Done ? QString() : error;
        return sent == Level::Done ? kDone : kNotDone;
    }
    if (m.autoSend)
        return sendThroughStore(m, body);
    // Shown to the user in their own mail program, who sends it from there.
    QStringList args{QStringLiteral("--utf8")};
    for (const QString& cc : splitAddressList(m.cc))
        args << QStringLiteral("--cc") << cc;
    for (const QString& bcc : splitAddressList(m.bcc))
        args << QStringLiteral("--bcc") << bcc;
    if (!m.subject.isEmpty())
        args << QStringLiteral("--subject") << m.subject;
    // The body is given as plain text: HTML is simplified, its character references are decoded,
    // and the result is trimmed.
    const QString plain = m.html ? decodeCharacterReferences(SimplifyHtml(body, 1)).trimmed() : body;
    if (!plain.isEmpty())
        args << QStringLiteral("--body") << plain;
    for (const QString& file : namedAttachments(m)) {
        const QString path = AppUtility().ExpandPath(file, QStringLiteral("DOCUMENTS"), false);
        // The mail program would send a copy taken in the middle of Zarn's writes.
        if (const std::optional<QString> refused = refusalOf(path)) {
            EMAILERRORSTRING = QStringLiteral("To: ") + m.to + QStringLiteral(" : ") + *refused;
            showMessage(QStringLiteral("Generate Email"), *refused);
            return kNotDone;
        }
        args << QStringLiteral("--attach") << path;
    }
    // Recipients come last, one argument each.
    for (const QString& to : splitAddressList(m.to))
        args << to;
    QString why;
    // kDone means only that the mail program started; the user sends the e-mail from there.
    if (!process::startDetached(QStringLiteral("xdg-email"), args, &why)) {
        EMAILERRORSTRING = QStringLiteral("To: ") + m.to + QStringLiteral(" : ") + why;
        return kNotDone;
    }
    return kDone;
}

// Sent at once through the data file's own mailbox (its SMTP server, a copy
// kept in its Sent folder) by the store control.
int DocumentDriver::sendThroughStore(const EmailRequest& m, const QString& body)
{
    // Applies the same folder rule as the SMTP path, before the store control is opened.
    if (const QString outside = AttachmentOutsideFolders(m); !outside.isEmpty()) {
        EMAILERRORSTRING = QStringLiteral("To: ") + m.to + QStringLiteral(" : the attachment ") + outside
                           + QStringLiteral(" is not under the documents or templates folder and was not sent");
        return kNotDone;
    }
    QString why;
    std::unique_ptr<automation::Object> store = openStoreControl(m_ctx, &why);
    if (!store) {
        EMAILERRORSTRING = QStringLiteral("To: ") + m.to + QStringLiteral(" : ") + why;
        return kNotDone;
    }
    using automation::Value;
    // One file a call: a path is never split at a ";" it holds.
    automation::CallResult r;
    bool added = true;
    for (const QString& file : namedAttachments(m)) {
        r = store->call(QStringLiteral("AddEmailAttachment"),
                        {Value(AppUtility().ExpandPath(file, QStringLiteral("DOCUMENTS"), false))});
        // Success is the text "-1". The first attachment that fails stops the loop, and r keeps
        // its answer so NewEmail is never called.
        added = r.ok() && r.text() == QLatin1String("-1");
        if (!added)
            break;
    }
    // With no attachments, added stays true and NewEmail is called directly.
    if (added)
        r = store->call(QStringLiteral("NewEmail"),
                        {Value(QString()), Value(m.to), Value(m.cc), Value(m.bcc), Value(m.subject), Value(body),
                         Value::boolean(m.html), Value::boolean(true), Value(QString())});
    if (!r.ok() || r.text() != QLatin1String("-1")) {
        // When the control answered with something other than -1, it is asked for its last error.
        // When the call itself failed, its error text is used.
        EMAILERRORSTRING = QStringLiteral("To: ") + m.to + QStringLiteral(" : ")
                           + (r.ok() ? store->call(QStringLiteral("GetLastErrorDescription")).text() : r.errorText);
        return kNotDone;
    }
    return kDone;
}

int DocumentDriver::GenerateEmails(const EmailRequest& email, const QString& context, const std::vector<int32_t>& ids,
                                   const std::vector<QString>& descriptions, uint8_t saveFlags)
{
    emailErrors.clear();
    if (email.autoSend) {
        // A fresh log is started for each automatic run. Its permissions are restricted even when
        // it could not be started.
        if (Status s = EmailSendLog::startNew(); !s)
            showMessage({}, QStringLiteral("Couldn't create Log file ") + s.message);
        // It names the recipients: for its owner's eyes only.
        QFile::setPermissions(EmailSendLog::path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!runGoesOn()) {
            for (std::size_t left = i; left < ids.size(); ++left)
                leave(emailName(email.templateName), ids[left]);
            break;
        }
        // One whose register entry failed was told so, and not sent.
        if (GenerateEmail(email, context, ids[i], saveFlags) == kDone || !email.autoSend || m_entryFailed)
            continue;
        // Only failed automatic sends reach this point. Without a description the id is used: id
        // 42 failing for lack of an address logs "42 : No e-mail address for Welcome".
        QString description = i < descriptions.size() ? descriptions[i] : QString::number(ids[i]);
        while (description.endsWith(QLatin1Char(' ')))
            description.chop(1);
        const QString line = description + QStringLiteral(" : ") + EMAILERRORSTRING;
        emailErrors << line;
        if (Status s = EmailSendLog::append(line); !s)
            showMessage({}, QStringLiteral("Couldn't open Log file ") + s.message);
    }
    // Always returns kDone; failures are left in emailErrors and in the log.
    return kDone;
}

bool DocumentDriver::EvaluateSpecialField(const QString& name, QString& value)
{
    const QString n = name.trimmed().toUpper();
    if (n == QLatin1String("INVOICE") || n == QLatin1String("RECEIPT")) {
        // Gives the file name that the configured invoice or receipt template would be saved under
        // for the original context.
        const QString setting = (n == QLatin1String("INVOICE") ? SYS.INVOICETEMPLATE : SYS.RECEIPTTEMPLATE).trimmed();
        // An internal layout makes no document to name.
        if (setting.isEmpty() || setting.startsWith(QLatin1String("Internal:"), Qt::CaseInsensitive))
            value.clear();
        else
            value = GetDocumentFileName(m_ctx, AppUtility().ExpandPath(setting, QStringLiteral("TEMPLATES"), false),
                                        ORIGCONTEXT, ORIGCONTEXTID);
        // Handled here whatever the setting, so the base class never sees these two names.
        return true;
    }
    return DocumentGeneratorClass::EvaluateSpecialField(name, value);
}

QString DocumentDriver::FormatValue(const QString& value, const QString& p3, const QString& p4,
                                    const QString& defaultFormat)
{
    const QString symbol = SYS.CURRENCYSYMBOL.trimmed();
    QString picture = p4;
    // Only the first '$' is replaced, and only when a symbol other than "$" is set: with "£",
    // "$9.99" becomes "~£~9.99".
    if (!symbol.isEmpty() && symbol != QLatin1String("$")) {
        const qsizetype at = picture.indexOf(QLatin1Char('$'));
        if (at >= 0)
            picture = picture.left(at) + QLatin1Char('~') + symbol + QLatin1Char('~') + picture.mid(at + 1);
    }
    return DocumentGeneratorClass::FormatValue(value, p3, picture, defaultFormat);
}

void DocumentDriver::recordDocument(const QString& templateFile, const QString& context, int32_t id,
                                    const QString& file)
{
    Documents entry = m_ctx.file<Documents>().prime();
    // An empty stored path means the file lies outside the document root. The user then decides
    // whether to record its full path, and a No records nothing.
    entry.DocumentName = StoredDocumentPath(file);
    if (entry.DocumentName.isEmpty()) {
        if (ask(QStringLiteral("Save File"),
                QStringLiteral("WARNING: You have selected a file name that is not under the document root. This "
                               "document may not be accessible to other users if it is stored in this folder (")
                    + file + QStringLiteral(").||Do you want to save this file into the Communications history?"),
                Icon::Question, Button::Yes | Button::No, Button::Yes)
            != Button::Yes)
            return;
        entry.DocumentName = file;
    }
    // Stores the template's stored path, or just its file name when there is none.
    entry.TEMPLATENAME = StoredTemplatePath(templateFile);
    if (entry.TEMPLATENAME.isEmpty())
        entry.TEMPLATENAME = QFileInfo(templateFile).fileName();
    const QString c = context.trimmed().toUpper();
    entry.DraftStatus = 1;
    entry.CONTEXT = c;
    entry.CONTEXTID = id;
    entry.GenerateDate = DateTime::today();
    entry.GenerateTime = DateTime::clockNow();
    entry.DocumentType = 0;
    entry.DocumentClass = 1;
    entry.USERID = GlobalSecurity().GetUserId().left(5);
    // The id padded to eight digits, so 123 gives 00000123. It is used only in invoice and receipt
    // descriptions.
    const QString number = QStringLiteral("%1").arg(id, 8, 10, QLatin1Char('0'));
    if (c == QLatin1String("INVOICE"))
        entry.Description = QStringLiteral("Generated by Zarn for Invoice# ") + number;
    else if (c == QLatin1String("RECEIPT"))
        entry.Description = QStringLiteral("Generated by Zarn for Receipt ") + number;

    std::vector<int32_t> matters;
    int32_t m = 0;
    if (Status s = GetContextMatter(m_ctx, context, id, m); !s) {
        showFileError(s);
        return;
    }
    // A receipt with no matter of its own gets one entry for each run of allocations to the same
    // matter, in allocation order: jobs 7, 7, 9, 7 give entries for 7, 9 and 7. An allocation with
    // neither invoice nor job counts as matter 0, and one whose invoice is not found is skipped.
    if (c == QLatin1String("RECEIPT") && m <= 0) {
        // One entry for each run of allocations to the same matter.
        std::vector<ReceiptAllocation> allocations;
        if (Status s = m_ctx.file<ReceiptAllocation>().read(allocations, ReceiptAllocation::ReceiptAllocationKey, {id});
            !s) {
            showFileError(s);
            return;
        }
        int32_t previous = -1;
        for (const ReceiptAllocation& a : allocations) {
            int32_t job = 0;
            if (a.InvoiceCode > 0) {
                std::optional<Invoice> inv;
                if (Status s = m_ctx.file<Invoice>().readFirst(inv, Invoice::InvoiceKey, {a.InvoiceCode}); !s) {
                    showFileError(s);
                    return;
                }
                if (!inv)
                    continue;
                job = inv->JobCode;
            } else if (a.JobCode > 0) {
                job = a.JobCode;
            }
            // Only consecutive repeats are merged. previous starts at -1, so the first allocation
            // always counts.
            if (job != previous)
                matters.push_back(job);
            previous = job;
        }
    } else {
        matters.push_back(m);
    }
    // The document's entries, one for each matter, go in together or not at all.
    WriteTransaction tx(m_ctx);
    // A transaction that failed to start stops the run before any insert.
    Status s = tx.status();
    for (const int32_t job : matters) {
        if (!s)
            break;
        Documents row = entry;
        // Each row copies the shared entry and gets its own matter.
        row.JobCode = job;
        row.DOCUMENTID = 0;
        s = m_ctx.file<Documents>().insert(row);
    }
    // The transaction is committed only after every insert has succeeded. Any failure leaves the
    // whole set unwritten and is reported once.
    if (s)
        s = tx.commit();
    if (!s) {
        entryNotWritten(s, QStringLiteral("the register entry of ") + file, id);
        return;
    }
    if (registerChanged)
        registerChanged();
}

std::optional<Documents> DocumentDriver::recordEmail(const EmailRequest& email, const QString& context, int32_t id)
{
    Documents row = m_ctx.file<Documents>().prime();
    // The context's matter goes straight into the row's JobCode.
    if (Status s = GetContextMatter(m_ctx, context, id, row.JobCode); !s) {
        entryNotWritten(s, emailName(email.templateName), id);
        return std::nullopt;
    }
    row.CONTEXT = context.trimmed().toUpper();
    row.CONTEXTID = id;
    row.TEMPLATENAME = email.templateName;
    row.GenerateDate = DateTime::today();
    row.GenerateTime = DateTime::clockNow();
    row.DocumentType = 0;
    // E-mail entries have class 2, where document entries have 1. Unlike recordDocument there is
    // no question about the document root.
    row.DocumentClass = 2;
    row.DraftStatus = 1;
    row.USERID = GlobalSecurity().GetUserId().left(5);
    row.Description = QStringLiteral("Email Generated by Zarn");
    if (Status s = m_ctx.file<Documents>().insert(row); !s) {
        entryNotWritten(s, emailName(email.templateName), id);
        return std::nullopt;
    }
    // The written row is returned so GenerateEmail can remove it when the e-mail does not go.
    return row;
}

} // namespace zarn
