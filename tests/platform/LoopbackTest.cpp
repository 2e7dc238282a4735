#include <gtest/gtest.h>

#include <QString>

#include "platform/Loopback.h"

using namespace zarn;

// Where certificate checks are skipped and a password may go out in clear:
// only what cannot name another machine passes.
TEST(Loopback, OnlyLiteralLoopbackAddressesAndTheExactNameLocalhostPass)
{
    const struct {
        const char* host;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true},
        {"127.1.2.3", true},        // all of 127.0.0.0/8
        {"127.255.255.254", true},
        {"::1", true},
        {"[::1]", true},            // as a URL writes it
        {"0:0:0:0:0:0:0:1", true},  // ::1 written out
        {"::ffff:127.0.0.1", true}, // 127.0.0.1 in IPv6 notation
        {"localhost", true},
        {"LOCALHOST", true},        // host names ignore case
        {" localhost ", true},      // as typed into a setting
        {"127.example.net", false}, // a name: DNS says where it goes
        {"localhost.evil", false},
        {"localhost.", false},      // the resolver may ask DNS for it
        {"evil.localhost", false},
        {"0x7f.1", false},          // short and hexadecimal forms: parsers disagree on them
        {"2130706433", false},
        {"0177.0.0.1", false},
        {"127.1", false},
        {"127.0.0.1.", false},
        {"::ffff:10.0.0.1", false},
        {"::2", false},
        {"128.0.0.1", false},
        {"[127.0.0.1]", false},
        {"[::1", false},
        {"", false},
        {"[]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(isLoopbackHost(QString::fromLatin1(c.host)), c.loopback);
    }
    // A name cut at a NUL is not the name before it.
    EXPECT_FALSE(isLoopbackHost(QStringLiteral("127.0.0.1") + QChar(0) + QStringLiteral(".evil.net")));
}
