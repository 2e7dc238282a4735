/*
 * Save validation and description text for authority records. checkAuthoritySave runs its checks
 * in a fixed order and returns the first failure together with the field to focus, or an empty
 * result when all pass. AuthDesc builds a length-capped one-line text. Both strip trailing
 * whitespace from the text fields with clipped before using them.
 */
#include "matters/research/AuthorityRules.h"

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Authority.h"

namespace zarn {

namespace {

// Removes only trailing whitespace and leaves leading spaces, so "Smith v Jones  " becomes "Smith
// v Jones".
QString clipped(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

} // namespace

SaveCheck checkAuthoritySave(ThreadContext& ctx, const Authority& rec)
{
    using F = SaveCheck::Focus;
    const QString name = clipped(rec.Authority);
    if (name.trimmed().isEmpty())
        return {QStringLiteral("You must enter a name for the Authority"), F::Name};
    if (rec.Citation.trimmed().isEmpty())
        return {QStringLiteral("You must enter a Citation for the Authority"), F::Citation};
    std::vector<Authority> same;
    // Reads every record stored under the clipped name; a failed read is reported against the name
    // field.
    if (Status s = ctx.file<Authority>().read(same, Authority::AuthorityNameKey, {name}); !s)
        return SaveCheck::readFailed(s, F::Name);
    for (const Authority& other : same)
        if (other.AuthorityCode != rec.AuthorityCode)
            return {QStringLiteral("This authority has already been defined, please enter a different authority"),
                    F::Name};
    // A topic code of 0 counts as no topic selected.
    if (rec.TopicCode == 0)
        return {QStringLiteral("You must select a topic for the Authority to belong to."), F::Topic};
    return {};
}

QString AuthDesc(const Authority& rec)
{
    constexpr int kMax = 255;
    // Cut at every step, as the description field holds no more.
    QString d = clipped(rec.Authority).left(kMax);
    const auto append = [&d](const QString& separator, const QString& part) {
        d = QString(d + separator + clipped(part)).left(kMax);
    };
    // With name "A", citation "C", an empty reference and a blank web address and comment, the
    // result is "A - C - ".
    append(QStringLiteral(" - "), rec.Citation);
    append(QStringLiteral(" - "), rec.Reference);
    if (!rec.WebAddress.trimmed().isEmpty())
        append(QStringLiteral(" - Web : "), rec.WebAddress);
    if (!rec.Comment.trimmed().isEmpty())
        append(QStringLiteral(" - Comment : "), rec.Comment);
    return d;
}

} // namespace zarn
