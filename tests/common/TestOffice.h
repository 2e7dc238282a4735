#pragma once

#include <memory>
#include <sys/types.h>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/automation/Automation.h"

namespace zarn::test {

// LibreOffice for tests: the controls of the office library in build/bin,
// reached through platform/automation as the program reaches them. The
// library's one headless office serves the whole test executable, with a pipe
// and profile of its own (so ctest -j is safe) and no display; it starts at
// the first Start and ends when the executable does. Register an executable
// that uses it as one ctest test (not one per case), so soffice starts once.
//
//     TestOffice& office = TestOffice::get();
//     auto word = office.started();                       // ZarnWord after Start()
//     word->call("CreateDoc", {office.writeFile("Letter.fodt", xml)});
//     EXPECT_TRUE(office.messages().isEmpty());
class TestOffice {
public:
    static TestOffice& get();

    // A control made by ProgID, after a successful Start.
    std::unique_ptr<automation::Object> started(const QString& progId = QStringLiteral("ZarnOffice50.ZarnWord"));
    // A control made by ProgID without Start.
    std::unique_ptr<automation::Object> make(const QString& progId = QStringLiteral("ZarnOffice50.ZarnWord"));

    // The controls' messages and the files handed to the desktop, since the last clear().
    const QStringList& messages() const { return m_messages; }
    const QStringList& handedOver() const { return m_handed; }
    void clear();
    // Routes the controls' messages and hand-overs here again (a test may
    // have put the program's routing back).
    void record();

    // A folder of this executable's own for documents, and a file written into it.
    QString folder() const;
    QString writeFile(const QString& name, const QByteArray& content) const;

    // A flat text document: a "Dear <i:Name>" body with <i:Name> twice more,
    // a table "Items" with a heading row and a pattern row (<i:Item> in bold,
    // <i:Amount>), and a second section on the page style "Second". The first
    // page style has a header (with <i:Name>), a first-page header and a
    // footer; the second a header and a left-page header.
    static QByteArray letterDocument();
    // A flat text document of one paragraph per page style named, each page
    // style with a header "Header of <name>" and a footer "Footer of <name>".
    static QByteArray sectionsDocument(const QStringList& pageStyles);
    // A flat text document of A4 pages on the page layout "pm1", with these
    // automatic styles, master pages and body.
    static QByteArray flatDocument(const QByteArray& automaticStyles, const QByteArray& masterPages,
                                   const QByteArray& body);

private:
    TestOffice();

    QStringList m_messages;
    QStringList m_handed;
};

// A process as /proc/<pid>/stat names it.
struct ProcessEntry {
    QByteArray pid, parent;
    pid_t group = 0;
};
// Every process of the machine.
std::vector<ProcessEntry> processes();
// The offices this process started: the process groups of its children that
// lead a group of their own, each once.
std::vector<pid_t> officeGroups(const std::vector<ProcessEntry>& all);

// Ends the offices this process started the hard way, as a crash would:
// each child that leads a process group of its own, with its group. Answers
// how many groups were killed.
int killOffices();

} // namespace zarn::test
