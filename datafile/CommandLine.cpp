/*
 * Turns the process arguments into a CommandLine of case-folded name=value pairs plus the CHAIN
 * flag, and holds one shared copy that setCommandLine overwrites and commandLine returns.
 */
#include "datafile/CommandLine.h"

namespace zarn {

namespace {

CommandLine& stored()
{
    static CommandLine line;
    return line;
}

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine c;
    c.m_arguments = arguments;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        // The first occurrence of a name wins; an argument with no "=", or one that starts with
        // "=", is skipped.
        if (eq > 0 && !c.m_values.contains(a.left(eq).trimmed().toCaseFolded()))
            c.m_values.insert(a.left(eq).trimmed().toCaseFolded(), a.mid(eq + 1));
    }
    // Index 3 is the third argument after the program, and the match is case-sensitive.
    c.m_chain = arguments.size() > 3 && arguments[3] == QLatin1String("CHAIN");
    return c;
}

QString CommandLine::value(const QString& name) const
{
    return m_values.value(name.toCaseFolded());
}

bool CommandLine::has(const QString& name) const
{
    return m_values.contains(name.toCaseFolded());
}

const CommandLine& commandLine()
{
    return stored();
}

void setCommandLine(const CommandLine& line)
{
    stored() = line;
}

} // namespace zarn
