/*
 * Checks plainListedHeaders, the quick header reader, against the full Email parse. For each
 * header block the test first checks whether the quick reading accepts it. It then asks
 * listedEmailProperty for every listed name under three forms of one received time. Each answer
 * given must equal emailProperty on the parsed message. The second test shows that without a
 * received time the quick path declines the received fields, and that it gives no answer for CC,
 * which is not a listed field.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "office-control/outlook/Email.h"
#include "office-control/outlook/EmailProperties.h"

// The e-mail list's fields read from a header block without GMime must be
// exactly what the parsed message gives, and every header that is not plain
// must be left to the parser rather than shown half decoded.

using namespace zarn::office::outlook;

namespace {

// block is the raw header block with the blank line that ends it, and what is the label in the
// test trace.
struct Case {
    const char* what;
    QByteArray block;
    bool plain; // whether the quick reading may answer
};

// Each block marked false holds something that only a full parser reads correctly. These include
// encoded words, folding inside address lists, groups, comments, quoting, stray line endings, a
// repeated or missing header, a cut block and a control character.
const Case kCases[] = {
    {"the list's usual message",
     "From: \"Sender 5\" <s5@firm.test>\r\nTo: bench@chambers.test\r\nCc: clerk@chambers.test\r\n"
     "Subject: RE: Matter 17 - listing and orders\r\nDate: Mon, 7 Dec 2026 09:30:00 +0000\r\n"
     "Message-ID: <m17@firm.test>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n",
     true},
    {"a folded subject keeps its blanks",
     "Subject: Orders for\r\n  the hearing\r\n\tof Monday  \r\nFrom: a@b.test\r\n\r\n", true},
    {"names of atoms, dots, quotes and blanks",
     "From: Mr. J.   O'Brien <job@firm.test>\r\nTo: \"Smith, Jane\" <js@x.test>, Joe\tBloggs <jb@x.test>,"
     " <bare@x.test>, plain@x.test, \"  Padded  \" <p@x.test>, \"\" <e@x.test>, \"same@x.test\" <same@x.test>\r\n"
     "Subject: ; , < > \" ( ) [ ]\r\n\r\n",
     true},
    {"header names in any case, no blank after the colon",
     "SUBJECT:x\r\nfrom:a@b.test\r\nTO:c@d.test,e@f.test\r\n\r\n", true},
    {"no subject and no recipients", "From: Clerk <clerk@chambers.test>\r\nDate: Mon, 7 Dec 2026\r\n\r\n", true},
    {"an empty subject and To", "Subject:\r\nTo:   \r\nFrom: a@b.test\r\n\r\n", true},
    {"a name that is only blanks", "From: \"   \" <a@b.test>\r\n\r\n", true},
    {"odd address characters", "From: a+b=c@x-y.test\r\nTo: Jo_e <j{o}e@x.test>, J=e <a!#$%&'*/?^`|~@x>\r\n\r\n",
     true},
    {"an encoded subject", "Subject: =?UTF-8?B?w4RyZ2VyIMO8YmVyIGRpZSBGcmlzdA==?=\r\nFrom: a@b.test\r\n\r\n", false},
    {"a Latin-1 encoded word in a name", "From: =?ISO-8859-1?Q?Andr=E9?= <a@b.test>\r\nSubject: x\r\n\r\n", false},
    {"an encoded word inside quotes", "From: \"=?UTF-8?Q?Jos=C3=A9?=\" <a@b.test>\r\n\r\n", false},
    {"something like an encoded word", "Subject: costs =? unknown\r\nFrom: a@b.test\r\n\r\n", false},
    {"raw eight-bit text", "Subject: Caf\xc3\xa9 order\r\nFrom: a@b.test\r\n\r\n", false},
    {"a folded recipient list", "From: a@b.test\r\nTo: Joe\r\n Bloggs <j@x.test>,\r\n c@d.test\r\n\r\n", false},
    {"a group", "From: a@b.test\r\nTo: Undisclosed recipients:;\r\n\r\n", false},
    {"a comment", "From: a@b.test (Ann Bee)\r\n\r\n", false},
    {"an escaped quote", "From: \"Ann \\\"Q\\\" Bee\" <a@b.test>\r\n\r\n", false},
    {"a quote inside a name", "From: Joe \"Q\" Smith <a@b.test>\r\n\r\n", false},
    {"a name that is only a dot", "From: . <a@b.test>\r\n\r\n", false},
    {"a trailing dot", "From: a@b.test.\r\n\r\n", false},
    {"a doubled dot", "From: a..b@c.test\r\n\r\n", false},
    {"an unclosed angle", "From: Joe <a@b.test\r\n\r\n", false},
    {"a domain literal", "From: a@[10.0.0.1]\r\n\r\n", false},
    {"a quoted local part", "From: \"a b\"@c.test\r\n\r\n", false},
    {"a name holding an at sign", "From: a@b.test <a@b.test>\r\n\r\n", false},
    {"an empty entry", "From: a@b.test\r\nTo: c@d.test,,e@f.test\r\n\r\n", false},
    {"a trailing comma", "From: a@b.test\r\nTo: c@d.test,\r\n\r\n", false},
    {"no sender", "Subject: x\r\nTo: c@d.test\r\n\r\n", false},
    {"an empty sender", "From:\r\nSubject: x\r\n\r\n", false},
    {"a sender that is no address", "From: Accounts\r\n\r\n", false},
    {"a subject twice", "Subject: one\r\nSubject: two\r\nFrom: a@b.test\r\n\r\n", false},
    {"a sender twice", "From: a@b.test\r\nFrom: c@d.test\r\n\r\n", false},
    {"bare line feeds", "Subject: x\nFrom: a@b.test\n\n", false},
    {"a bare carriage return", "Subject: x\ry\r\nFrom: a@b.test\r\n\r\n", false},
    {"a line without a colon", "Subject: x\r\nnonsense\r\nFrom: a@b.test\r\n\r\n", false},
    {"a blank before the colon", "Subject : x\r\nFrom: a@b.test\r\n\r\n", false},
    {"a fold before any field", " Subject: x\r\nFrom: a@b.test\r\n\r\n", false},
    {"an mbox separator line", "From a@b.test Mon Dec  7 09:30:00 2026\r\nFrom: a@b.test\r\n\r\n", false},
    {"a block cut inside a line", "Subject: x\r\nFrom: a@b.te", false},
    {"a control character", "Subject: a\x01z\r\nFrom: a@b.test\r\n\r\n", false},
};

// The fields the e-mail list shows. EntryID and the two Received fields come from EmailFacts, so
// they can be answered even when the headers are not plain.
const char* const kListed[] = {"EntryID", "Subject", "To", "SenderName", "SenderEmailAddress", "ReceivedDate",
                               "ReceivedTime"};

} // namespace

TEST(ListedHeadersTest, PlainFieldsReadAsTheParsedMessageGivesThem)
{
    // All three forms below are this one instant: 01:30:05 at UTC+10 is 15:30:05 UTC on the
    // previous day. The third form is rebuilt from it by toLocalClock.
    const QDateTime received(QDate(2026, 3, 29), QTime(1, 30, 5), QTimeZone(3600 * 10));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::optional<ListedHeaders> quick = plainListedHeaders(c.block);
        EXPECT_EQ(quick.has_value(), c.plain);
        // The fully parsed message is the reference that every quick answer must match.
        const Email parsed(c.block);
        // The control keeps the received time on the local clock for the walk; every form reads alike.
        for (const QDateTime& when : {received.toUTC(), received.toLocalTime(), QDateTime()}) {
            EmailFacts facts{QStringLiteral("INBOX/7/42"), when, 512};
            if (!when.isValid()) {
                facts.received = received;
                toLocalClock(facts);
            }
            for (const char* n : kListed) {
                const QString name = QString::fromLatin1(n);
                // When the quick reading declined, null is passed, and only the names taken from
                // facts can still be answered.
                const std::optional<QString> fast = listedEmailProperty(quick ? &*quick : nullptr, facts, name);
                // An answer is required exactly when headers were accepted, or when the name is
                // EntryID or starts with "Received".
                EXPECT_EQ(fast.has_value(), quick.has_value() || name == u"EntryID" || name.startsWith(u"Received"))
                    << n;
                if (fast) {
                    // The reference always uses the original received time, so the UTC, local and
                    // rebuilt forms must all print the same text.
                    EXPECT_EQ(*fast, emailProperty(parsed, EmailFacts{facts.id, received, 512}, name)) << n;
                }
            }
        }
    }
}

TEST(ListedHeadersTest, NoReceivedTimeIsLeftToTheMessage)
{
    // A message from a file has no internal date: its Date header is the parser's to read.
    const EmailFacts facts{QStringLiteral("INBOX/7/42"), QDateTime(), -1};
    const ListedHeaders plain;
    EXPECT_FALSE(listedEmailProperty(&plain, facts, QStringLiteral("ReceivedDate")));
    EXPECT_FALSE(listedEmailProperty(&plain, facts, QStringLiteral("ReceivedTime")));
    // CC gets no fast answer even with headers present, since it is not among the listed fields.
    EXPECT_FALSE(listedEmailProperty(&plain, facts, QStringLiteral("CC")));
}
