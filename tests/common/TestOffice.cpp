/*
 * Holds one office for the whole test process. On first use it clears the display variables,
 * records the messages and opened paths that the automation layer reports, and makes one control
 * at once. It also registers a listener that unloads unused controls when the test program ends.
 * Helpers make and start controls, write files into a folder that lasts the whole process, and
 * build flat ODF text documents with headers and footers. They also find the office's child
 * process groups through /proc and kill them with SIGKILL.
 */
#include "tests/common/TestOffice.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <unistd.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "tests/common/ProcessTemporaryDir.h"

namespace zarn::test {

namespace {

// Ends the office when the tests are done, before the process winds down
// (the bridge cannot be called from exit handlers).
class EndOffice final : public testing::EmptyTestEventListener {
    // unloadUnused returning false means some control is still held, reported as a failure of the
    // run.
    void OnTestProgramEnd(const testing::UnitTest&) override
    {
        if (!automation::unloadUnused())
            ADD_FAILURE() << "a control of the office library is still alive";
    }
};

} // namespace

TestOffice& TestOffice::get()
{
    // Allocated and never deleted, so no destructor runs at exit and the handlers' captured this
    // stays valid.
    static TestOffice* office = new TestOffice;
    return *office;
}

TestOffice::TestOffice()
{
    // No window of the office may open on a developer's display.
    qunsetenv("DISPLAY");
    // Both are unset before any control is made, so everything started later sees no display.
    qunsetenv("WAYLAND_DISPLAY");
    record();
    // Loaded now, so the office ends (and the library unloads) before the
    // process's own objects go at exit.
    QString why;
    // The created control is a temporary destroyed at the end of the statement; only whether it
    // could be made is checked.
    if (!automation::Object::create(QStringLiteral("ZarnOffice50.ZarnWord"), &why))
        ADD_FAILURE() << why.toStdString();
    // gtest takes ownership of the appended listener.
    testing::UnitTest::GetInstance()->listeners().Append(new EndOffice);
}

std::unique_ptr<automation::Object> TestOffice::make(const QString& progId)
{
    QString why;
    std::unique_ptr<automation::Object> control = automation::Object::create(progId, &why);
    // A null control is returned after the failure, so callers check it before use.
    if (!control)
        ADD_FAILURE() << why.toStdString();
    return control;
}

std::unique_ptr<automation::Object> TestOffice::started(const QString& progId)
{
    std::unique_ptr<automation::Object> control = make(progId);
    if (control) {
        const automation::CallResult r = control->call(QStringLiteral("Start"));
        // Start must answer exactly the text "1". The failure shows every recorded message joined
        // by '|', including earlier ones unless clear() was called.
        if (!r.ok() || r.text() != QLatin1String("1"))
            ADD_FAILURE() << "Start failed: " << m_messages.join(QLatin1Char('|')).toStdString();
    }
    return control;
}

void TestOffice::record()
{
    // Replaces any handlers set before. The open handler only records the path and reports it
    // opened by returning true.
    automation::setMessageHandler([this](const QString& text) { m_messages.append(text); });
    automation::setOpenHandler([this](const QString& path) {
        m_handed.append(path);
        return true;
    });
}

void TestOffice::clear()
{
    m_messages.clear();
    m_handed.clear();
}

QString TestOffice::folder() const
{
    // One folder per process shared by every call, so writing the same name twice overwrites the
    // file.
    static ProcessTemporaryDir dir(QStringLiteral("zarn-office-test-XXXXXX"));
    return dir.path() + QLatin1Char('/');
}

QString TestOffice::writeFile(const QString& name, const QByteArray& content) const
{
    const QString path = folder() + name;
    QFile f(path);
    // A short write counts as failure too; the path is returned either way.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

QByteArray TestOffice::flatDocument(const QByteArray& automaticStyles, const QByteArray& masterPages,
                                    const QByteArray& body)
{
    // The skeleton declares one A4 page layout, pm1, with 2cm margins, which every master page
    // refers to. The three pieces are pasted in verbatim, so callers pass well-formed XML.
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/></style:page-layout>
)") + automaticStyles
           + "</office:automatic-styles>\n<office:master-styles>\n" + masterPages
           + "</office:master-styles>\n<office:body><office:text>\n" + body
           + "</office:text></office:body>\n</office:document>\n";
}

QByteArray TestOffice::letterDocument()
{
    // P2 moves its paragraph onto master page Second; T1 makes the item field bold inside the
    // table.
    const QByteArray styles = R"(<style:style style:name="P2" style:family="paragraph" style:master-page-name="Second"/>
<style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
)";
    // Standard has a header, a first-page header and a footer, and Second has a header and a
    // left-page header. The fields are escaped, so the text reads <i:Name>.
    const QByteArray masters = R"(<style:master-page style:name="Standard" style:page-layout-name="pm1">
<style:header><text:p>Header one &lt;i:Name&gt;</text:p></style:header>
<style:header-first><text:p>First header one</text:p></style:header-first>
<style:footer><text:p>Footer one &lt;i:Name&gt;</text:p></style:footer>
</style:master-page>
<style:master-page style:name="Second" style:page-layout-name="pm1">
<style:header><text:p>Header two</text:p></style:header>
<style:header-left><text:p>Left header two</text:p></style:header-left>
</style:master-page>
)";
    const QByteArray body = R"(<text:p>Dear &lt;i:Name&gt;,</text:p>
<text:p>Your matter &lt;i:Matter&gt; for &lt;i:Name&gt; is open.</text:p>
<table:table table:name="Items">
<table:table-column table:number-columns-repeated="2"/>
<table:table-row><table:table-cell office:value-type="string"><text:p>Item</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Amount</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p><text:span text:style-name="T1">&lt;i:Item&gt;</text:span></text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>&lt;i:Amount&gt;</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>Yours, &lt;i:Name&gt;</text:p>
<text:p text:style-name="P2">Second section</text:p>
)";
    return flatDocument(styles, masters, body);
}

QByteArray TestOffice::sectionsDocument(const QStringList& pageStyles)
{
    QByteArray styles, masters, body;
    // With pageStyles {"A","B"}, paragraph styles S0 and S1 name master pages A and B, whose
    // headers read "Header of A" and "Header of B". The body holds "Passage 1" in S0 and "Passage
    // 2" in S1.
    for (int i = 0; i < pageStyles.size(); ++i) {
        const QByteArray name = pageStyles[i].toUtf8();
        const QByteArray para = "S" + QByteArray::number(i);
        styles += "<style:style style:name=\"" + para + "\" style:family=\"paragraph\" style:master-page-name=\"" + name
                  + "\"/>\n";
        masters += "<style:master-page style:name=\"" + name + "\" style:page-layout-name=\"pm1\">"
                   + "<style:header><text:p>Header of " + name + "</text:p></style:header>"
                   + "<style:footer><text:p>Footer of " + name + "</text:p></style:footer></style:master-page>\n";
        body += "<text:p text:style-name=\"" + para + "\">Passage " + QByteArray::number(i + 1) + "</text:p>\n";
    }
    return flatDocument(styles, masters, body);
}

std::vector<ProcessEntry> processes()
{
    std::vector<ProcessEntry> all;
    // Entries whose stat file cannot be opened are skipped.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // After the command: state, parent, process group.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2)
            all.push_back({entry.toLatin1(), fields[1], pid_t(fields[2].toInt())});
    }
    return all;
}

// Collects each distinct group led by a direct child of this process, skipping group 0, group 1
// and this process's own group.
std::vector<pid_t> officeGroups(const std::vector<ProcessEntry>& all)
{
    std::vector<pid_t> groups;
    const QByteArray self = QByteArray::number(getpid());
    for (const ProcessEntry& p : all)
        if (p.parent == self && p.group > 1 && p.group != getpgrp()
            && std::find(groups.begin(), groups.end(), p.group) == groups.end())
            groups.push_back(p.group);
    return groups;
}

int killOffices()
{
    int killed = 0;
    for (const pid_t group : officeGroups(processes()))
        if (::kill(-group, SIGKILL) == 0)
            ++killed;
    return killed;
}

} // namespace zarn::test
