// The store control's MIME reader on an arbitrary message, as the mailbox
// hands it over. No crash, hang or leak; its answers stay inside their
// ranges and the same question gets the same answer.
//
// Input: the message as the server holds it.

#include "fuzz/FuzzInput.h"
#include "office-control/outlook/Email.h"
#include "platform/AddressList.h"

using namespace zarn::office::outlook;
using zarn::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    auto input = [&]() -> QString { return QString::fromUtf8(raw); };
    Email mail(raw);
    if (!mail.valid())
        return 0;
    (void)mail.header("Message-ID");
    (void)mail.subject();
    (void)mail.textBody();
    (void)htmlText(mail.htmlBody());
    (void)mail.senderName();
    (void)mail.senderAddress();
    for (const char* h : {"To", "Cc", "Bcc"})
        (void)zarn::splitAddressList(mail.recipients(h));
    const int importance = mail.importance();
    check(importance >= 0 && importance <= 2, "importance is low, normal or high", input);
    const int sensitivity = mail.sensitivity();
    check(sensitivity >= 0 && sensitivity <= 3, "sensitivity is one of four", input);
    const QStringList names = mail.attachmentNames();
    check(mail.attachmentNames() == names, "the attachments are counted alike twice", input);
    return 0;
}
