#pragma once

#include <cstring>

#include <arpa/inet.h>

#include <QString>

// Whether a host as written in a setting or a URL is this machine: the one
// test that decides where certificate checks may be skipped and where a
// password may go out unencrypted (the calendar server, the mailbox and both
// mail senders). Only what cannot reach another machine passes:
//   "127.0.0.1", "127.1.2.3"      yes, all of 127.0.0.0/8
//   "::1", "[::1]"                yes, with or without a URL's brackets
//   "::ffff:127.0.0.1"            yes, 127.0.0.0/8 in IPv6 notation
//   "localhost", "LOCALHOST"      yes, names ignore case
//   "localhost.", "localhost.evil", "127.example.net"   no: names the resolver may ask DNS about
//   "0x7f.1", "2130706433"        no: short and hexadecimal forms mean different things to
//                                 different parsers; only the dotted quad is taken
// It is header-only so that the office library, which links nothing of the
// program, uses the same test.

namespace zarn {

inline bool isLoopbackHost(const QString& host)
{
    QString h = host.trimmed();
    // Brackets hold an IPv6 address, as a URL writes it.
    const bool bracketed = h.size() > 2 && h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'));
    if (bracketed)
        h = h.mid(1, h.size() - 2);
    else if (h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray text = h.toLatin1();
    if (text.contains('\0'))
        return false;
    unsigned char v4[4];
    // inet_pton takes only the four-part decimal form.
    if (!bracketed && inet_pton(AF_INET, text.constData(), v4) == 1)
        return v4[0] == 127;
    unsigned char v6[16];
    if (inet_pton(AF_INET6, text.constData(), v6) == 1) {
        static const unsigned char one[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        return std::memcmp(v6, one, 16) == 0 || (std::memcmp(v6, mapped, 12) == 0 && v6[12] == 127);
    }
    return false;
}

} // namespace zarn
