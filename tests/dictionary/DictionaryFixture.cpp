/*
 * Base fixture for the dictionary tests. It copies services() on construction and puts the copy
 * back on destruction, so tests can replace callbacks freely. It subscribes to table notices and
 * gathers each table word into notices. query opens its own read-only connection to the data file
 * and returns each row's columns joined with '|'. scalar reads the first row of such a query as a
 * number.
 */
#include "tests/dictionary/DictionaryFixture.h"

#include <sqlite3.h>

namespace zarn::test {

namespace {

// The data file's text keys use this collation; a connection that reads them
// needs one like it.
int foldedCompare(void*, int n1, const void* a, int n2, const void* b)
{
    // Both sides are decoded from their byte lengths and case-folded, so "ABC" and "abc" compare
    // equal.
    const QString x = QString::fromUtf8(static_cast<const char*>(a), n1).toCaseFolded();
    const QString y = QString::fromUtf8(static_cast<const char*>(b), n2).toCaseFolded();
    return x.compare(y);
}

} // namespace

DictionaryTest::DictionaryTest() : m_savedServices(services())
{
    // Only the table word is kept; the second argument is ignored.
    m_subscription = TableNotices::subscribe([this](const QString& word, int) { notices << word; });
}

DictionaryTest::~DictionaryTest()
{
    // Unsubscribe first so no notice reaches notices while the fixture is being torn down.
    TableNotices::unsubscribe(m_subscription);
    services() = m_savedServices;
}

QStringList DictionaryTest::query(const QString& sql) const
{
    QStringList rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Without this collation any index or column declared with ZARN_NOCASE would fail to prepare
    // on this connection.
    sqlite3_create_collation(db, "ZARN_NOCASE", SQLITE_UTF8, nullptr, &foldedCompare);
    sqlite3_stmt* st = nullptr;
    // On a failed prepare st stays null, so the loop below is skipped and an empty list is
    // returned.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql.toStdString();
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        QStringList cols;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        rows << cols.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

int64_t DictionaryTest::scalar(const QString& sql) const
{
    const QStringList rows = query(sql);
    // -1 marks no row at all, which a COUNT can never return.
    return rows.isEmpty() ? -1 : rows.front().toLongLong();
}

} // namespace zarn::test
