// zarn-store-item: writes and reads one contact, task or note on the
// practice's calendar and contacts server through the store control, by the
// property names the synchronisation uses, so that what another program
// shows can be checked against what the control wrote and read.
//
//   ZARN_STORE_PASSWORD=... zarn-store-item URL USER MIRROR-FOLDER create Contact FullName="Ann Lee" ...
//   zarn-store-item URL USER MIRROR-FOLDER set Task ENTRY-ID Status=Completed
//   zarn-store-item URL USER MIRROR-FOLDER show Note ENTRY-ID Body Subject
//   zarn-store-item URL USER MIRROR-FOLDER list Contact
//
// In values, \r, \n and \\ stand for a carriage return, a line feed and a
// backslash; shown values write their breaks the same way. The password is
// read from ZARN_STORE_PASSWORD, or else from the first line of standard input.

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QTextStream>

#include "platform/automation/Automation.h"

using namespace zarn::automation;

namespace {

QString unescaped(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar n = s[++i];
            out += n == QLatin1Char('r') ? QChar(13) : n == QLatin1Char('n') ? QChar(10) : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

QString escaped(QString s)
{
    return s.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QChar(13), QLatin1String("\\r"))
        .replace(QChar(10), QLatin1String("\\n"));
}

int usage()
{
    std::fprintf(stderr, "usage: zarn-store-item URL USER MIRROR-FOLDER create KIND NAME=VALUE...\n"
                         "       zarn-store-item URL USER MIRROR-FOLDER set KIND ENTRY-ID NAME=VALUE...\n"
                         "       zarn-store-item URL USER MIRROR-FOLDER show KIND ENTRY-ID NAME...\n"
                         "       zarn-store-item URL USER MIRROR-FOLDER list KIND\n"
                         "KIND is Contact, Task or Note; the password comes from ZARN_STORE_PASSWORD or stdin.\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 6)
        return usage();
    const QString url = a[1], user = a[2], mirror = a[3], action = a[4], kind = a[5];
    if (kind != u"Contact" && kind != u"Task" && kind != u"Note")
        return usage();
    QString password = qEnvironmentVariable("ZARN_STORE_PASSWORD");
    if (password.isEmpty())
        password = QTextStream(stdin).readLine();

    setMessageHandler([](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
    QString why;
    std::unique_ptr<Object> c = Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"), &why);
    if (!c) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    c->call(QStringLiteral("SetDavAccount"), {Value(url), Value(user), Value(password), Value(mirror)});
    password.fill(QLatin1Char('\0'));
    auto failed = [&](const char* what) {
        std::fprintf(stderr, "%s failed: %s\n", what,
                     qPrintable(c->call(QStringLiteral("GetLastErrorDescription")).text()));
        return 1;
    };
    if (c->call(QStringLiteral("StartOutlook")).text() != u"-1")
        return failed("StartOutlook");
    const QString getter = QStringLiteral("Get%1Property").arg(kind);
    const QString setter = QStringLiteral("Set%1Property").arg(kind);

    if (action == u"list") {
        if (c->call(QStringLiteral("InitItems"), {Value(kind), Value("")}).text() != u"-1")
            return failed("InitItems");
        const QString label = kind == u"Contact" ? QStringLiteral("FullName") : QStringLiteral("Subject");
        for (bool more = c->call(QStringLiteral("GetFirstItem"), {Value(kind)}).text() == u"-1"; more;
             more = c->call(QStringLiteral("GetNextItem"), {Value(kind)}).text() == u"-1")
            std::printf("%s\t%s\n", qPrintable(c->call(getter, {Value("EntryID")}).text()),
                        qPrintable(escaped(c->call(getter, {Value(label)}).text())));
        return 0;
    }
    qsizetype first = 6;
    if (action == u"create") {
        if (c->call(QStringLiteral("CreateItem"), {Value(kind)}).text() != u"-1")
            return failed("CreateItem");
    } else if (action == u"set" || action == u"show") {
        if (a.size() < 7)
            return usage();
        if (c->call(QStringLiteral("GetItem"), {Value(kind), Value(a[6])}).text() != u"-1")
            return failed("GetItem");
        first = 7;
    } else {
        return usage();
    }
    if (action == u"show") {
        for (qsizetype i = first; i < a.size(); ++i)
            std::printf("%s: %s\n", qPrintable(a[i]), qPrintable(escaped(c->call(getter, {Value(a[i])}).text())));
        return 0;
    }
    for (qsizetype i = first; i < a.size(); ++i) {
        const qsizetype eq = a[i].indexOf(QLatin1Char('='));
        if (eq <= 0)
            return usage();
        if (c->call(setter, {Value(a[i].left(eq)), Value(unescaped(a[i].mid(eq + 1)))}).text() != u"-1")
            return failed(qPrintable(setter + QLatin1Char(' ') + a[i].left(eq)));
    }
    if (c->call(QStringLiteral("SaveItem"), {Value(kind)}).text() != u"-1")
        return failed("SaveItem");
    std::printf("%s\n", qPrintable(c->call(getter, {Value("EntryID")}).text()));
    return 0;
}
