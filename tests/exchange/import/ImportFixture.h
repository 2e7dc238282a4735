#pragma once

#include <QString>

#include "exchange/import/BrevinDeskImport.h"

// The ten files of a small export (ZARN_IMPORT_FIXTURE), with the cases the
// import must handle.
namespace zarn::test {

inline QString fixture(const char* name)
{
    return QStringLiteral(ZARN_IMPORT_FIXTURE "/") + QString::fromLatin1(name);
}

inline ImportPaths fixturePaths()
{
    ImportPaths p;
    p.MATTERFILE = fixture("Matters.txt");
    p.FIRMPATH = fixture("Solicitors.txt");
    p.FEESPATH = fixture("Transactions.txt");
    p.TIMESHEETPATH = fixture("WIP.txt");
    p.TIMESHEETPATH2 = fixture("InvLines.txt");
    p.PERSONPATH = fixture("Instructors.txt");
    p.ACCOUNTPATH = fixture("Accounts.txt");
    p.CHEQUEPATH = fixture("Cheques.txt");
    p.ITEMSPATH = fixture("ChequeItems.txt");
    p.CHRONOLOGYPATH = fixture("Chronology.txt");
    return p;
}

} // namespace zarn::test
