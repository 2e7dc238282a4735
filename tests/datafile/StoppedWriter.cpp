// Another process that writes to a data file and is killed part-way, as a
// crash or a power cut would stop Zarn. It says on its standard output when
// it has reached the point the test kills it at, then waits to be killed:
//
//   zarn_stopped_writer convert <file> <routine> <add>
//        converts the file, answering Yes; prints "reached" when the add
//        numbered <add> (from 1) of the conversion routine <routine> is made
//   zarn_stopped_writer post <file> wal|delete <commits> <entries>
//        posts <commits> general journal entries, each saved on its own,
//        then <entries> more in one transaction, and prints "reached" before
//        that transaction would be saved
//
// Its connections keep a cache of a few pages, so that what it has written
// is in the file (or its "-wal") when it is killed, not only in its memory.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include "conversion/engine/ConvertDataFiles.h"
#include "conversion/engine/Ladder.h"
#include "dictionary/Schema.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"

namespace {

// Yes to every question, OK to every message.
class AnswersYes final : public zarn::Prompt {
public:
    int message(const zarn::PromptMessage& m) override
    {
        return m.buttons & zarn::Button::Yes ? zarn::Button::Yes : m.defaultAnswer();
    }
    QString chooseFile(const zarn::FileChoice&) override { return {}; }
};

[[noreturn]] void reachedAndWait()
{
    std::fputs("reached\n", stdout);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

bool post(zarn::ThreadContext& ctx, int32_t debit, int32_t credit)
{
    const zarn::Decimal amount(1234, 2);
    return zarn::MakeJournalEntry(ctx, QStringLiteral("Stopped writer"), zarn::JournalLink::GeneralJournal, 0,
                                  zarn::DateTime::today(), {{debit, amount}}, {{credit, amount}})
           != 0;
}

int postAndStop(const QString& path, const char* mode, int commits, int entries)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || zarn::schema::registerFunctions(db) != SQLITE_OK)
        return 1;
    const QByteArray pragmas = QByteArray("PRAGMA journal_mode=") + mode;
    if (sqlite3_exec(db, pragmas.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
    zarn::ThreadContext ctx(path, db);
    // Two detail accounts of the practice: its first bank account and an expense account.
    constexpr int32_t kBank = 4, kExpense = 0;
    int32_t expense = kExpense;
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT \"AccountCode\" FROM \"Account\" WHERE \"AccountType\" = 2 AND \"AccountClass\" = 5 "
                           "ORDER BY \"AccountCode\" LIMIT 1",
                           -1, &s, nullptr);
        if (s && sqlite3_step(s) == SQLITE_ROW)
            expense = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    if (expense == kExpense)
        return 1;
    for (int i = 0; i < commits; ++i) {
        zarn::WriteTransaction tx(ctx);
        if (!tx || !post(ctx, expense, kBank) || !tx.commit())
            return 1;
    }
    zarn::WriteTransaction tx(ctx);
    for (int i = 0; i < entries; ++i)
        if (!tx || !post(ctx, expense, kBank))
            return 1;
    reachedAndWait();
}

} // namespace

// Every connection of the process keeps a small cache, so that a long
// transaction spills its pages into the file (or its "-wal") before it is
// saved, as a large one does.
int smallCache(sqlite3* db, char**, const sqlite3_api_routines*)
{
    return sqlite3_exec(db, "PRAGMA cache_size=8", nullptr, nullptr, nullptr);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&smallCache));
    zarn::installPrompt(std::make_unique<AnswersYes>());
    if (argc == 5 && std::strcmp(argv[1], "convert") == 0) {
        zarn::conversionFault() = {QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]), [] { reachedAndWait(); }};
        zarn::ConvertDataFile(QFile::decodeName(argv[2]));
        return 1; // the add was never reached
    }
    if (argc == 6 && std::strcmp(argv[1], "post") == 0)
        return postAndStop(QFile::decodeName(argv[2]), argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    return 2;
}
