#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace zarn {

// The program's command line. Parameters with a name are written name=value
// (the value is everything after the first "="; names ignore case); the third
// argument "CHAIN" skips the data-file version check of an open. The network
// log switches ("/nettalklog" and the like) are accepted and have no effect:
// nothing in the program logs a mail session.
class CommandLine {
public:
    CommandLine() = default;
    // `arguments` as the process got them, the program first.
    static CommandLine parse(const QStringList& arguments);

    // The value of name=value; empty when the parameter is absent.
    QString value(const QString& name) const;
    bool has(const QString& name) const;

    // mode=, upper-cased: "TEMPLATE", "IMPORT" or anything else.
    QString mode() const { return value(QStringLiteral("mode")).toUpper(); }
    QString templates() const { return value(QStringLiteral("templates")); }
    QString documents() const { return value(QStringLiteral("documents")); }
    bool chain() const { return m_chain; }
    const QStringList& arguments() const { return m_arguments; }

private:
    QStringList m_arguments;
    QHash<QString, QString> m_values; // by case-folded name
    bool m_chain = false;
};

// The command line of this run (empty until ProgramMain sets it).
const CommandLine& commandLine();
// Set once at start-up, before any window or worker reads it.
void setCommandLine(const CommandLine& line);

} // namespace zarn
