/*
 * Turns the catalogue's text into Fields rows and writes rows over the table's current ones.
 * parseFieldCatalogue checks each line by itself and numbers the rows it keeps in order.
 * writeFieldCatalogue works inside one write transaction on the Fields table. It removes every
 * stored row before inserting the new ones and commits only when each step succeeded.
 */
#include "documents/data/FieldCatalogue.h"

#include <QSet>
#include <QStringList>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"

namespace zarn {

std::vector<Fields> parseFieldCatalogue(const QString& text, QString* why)
{
    std::vector<Fields> out;
    QSet<QString> names;
    // Lines are counted on the raw split, so the number a refusal gives counts blank and comment
    // lines too.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Any refusal answers an empty list and drops the rows already parsed from earlier lines.
        const auto refuse = [&](const QString& what) {
            if (why)
                *why = QStringLiteral("line %1: %2").arg(i + 1).arg(what);
            return std::vector<Fields>{};
        };
        const QStringList parts = line.split(u'|');
        // A formula or description holding a "|" gives more than five parts and is refused.
        if (parts.size() != 5)
            return refuse(QStringLiteral("five parts separated by \"|\" expected"));
        Fields f;
        f.Name = parts[0].trimmed();
        f.FORMULA = parts[1].trimmed();
        f.Description = parts[2].trimmed();
        f.DEFAULTFORMAT = parts[3].trimmed();
        const QString contact = parts[4].trimmed();
        if (contact != u"0" && contact != u"1")
            return refuse(QStringLiteral("the contact flag is 0 or 1"));
        f.PROMPTFORCONTACT = contact == u"1" ? 1 : 0;
        if (f.Name.isEmpty() || f.FORMULA.isEmpty())
            return refuse(QStringLiteral("a field needs a name and a formula"));
        if (f.Name.size() > 35 || f.FORMULA.size() > 255 || f.Description.size() > 60 || f.DEFAULTFORMAT.size() > 20)
            return refuse(QStringLiteral("too long for the catalogue"));
        // Names are compared in upper case, so "Total" and "TOTAL" count as the same name.
        if (names.contains(f.Name.toUpper()))
            return refuse(QStringLiteral("\"%1\" is given twice").arg(f.Name));
        names.insert(f.Name.toUpper());
        // Codes run from 1 in the order lines are kept: the third field kept gets CODE 3.
        f.CODE = int32_t(out.size() + 1);
        out.push_back(f);
    }
    if (out.empty() && why && why->isEmpty())
        *why = QStringLiteral("no fields");
    return out;
}

Status writeFieldCatalogue(ThreadContext& ctx, const std::vector<Fields>& fields)
{
    auto& fm = ctx.file<Fields>();
    WriteTransaction tx(ctx, Fields::table());
    std::vector<Fields> stored;
    if (Status s = fm.readAll(stored); !s)
        return s;
    // Every stored row is removed before any new one goes in; the first failing step returns its
    // status without reaching commit.
    for (const Fields& old : stored) {
        if (Status s = fm.remove(old); !s.isOk())
            return s;
    }
    for (Fields f : fields) {
        if (Status s = fm.insert(f); !s.isOk())
            return s;
    }
    return tx.commit();
}

} // namespace zarn
