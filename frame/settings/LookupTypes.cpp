/*
 * Maps tab numbers to lookup types through kLookupLists, reads the values of one type, and checks
 * a value against the type's key for duplicates. Values and types lose trailing spaces before they
 * are used as keys or quoted in messages.
 */
#include "frame/settings/LookupTypes.h"

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Lookups.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

QString clipped(const QString& s)
{
    qsizetype n = s.size();
    // Only trailing spaces are removed, so "Court  " becomes "Court" while leading spaces and tabs
    // stay.
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace

std::optional<QString> lookupTypeOfTab(int tab)
{
    // Tabs count from 1; 0 or a tab past the table gives nullopt.
    if (tab < 1 || tab > int(std::size(kLookupLists)))
        return std::nullopt;
    return QString::fromLatin1(kLookupLists[tab - 1].type);
}

QStringList LookupValues(ThreadContext& ctx, const QString& type)
{
    QStringList values;
    std::vector<Lookups> rows;
    // A failed read is shown, not returned, and the list is built from whatever rows were read.
    if (Status s = ctx.file<Lookups>().read(rows, Lookups::LookupKey, {type}); !s)
        showFileError(s);
    for (const Lookups& l : rows)
        values << l.LOOKUPVALUE;
    return values;
}

Status IsDuplicateLookup(ThreadContext& ctx, bool& duplicate, const QString& type, const QString& value,
                         const std::optional<QString>& changing)
{
    duplicate = false;
    // The key ignores letter case, so the fetch finds "Court" for "court".
    std::optional<Lookups> found;
    if (Status s = ctx.file<Lookups>().fetch(found, Lookups::LookupKey, {type, clipped(value)}); !s)
        return s;
    // When a value is being changed, finding that same value is not a duplicate: changing "court"
    // to "Court" finds "court", which equals the clipped old value, so the result is false.
    duplicate = found && (!changing || found->LOOKUPVALUE != clipped(*changing));
    return Status::ok();
}

Status duplicateLookupStatus(const QString& type)
{
    return Status::fail(Status::Code::Duplicate, QStringLiteral("Duplicate Lookup"),
                        QStringLiteral("This value already exists in the ") + clipped(type)
                            + QStringLiteral(". You cannot have two identical entries"));
}

} // namespace zarn
