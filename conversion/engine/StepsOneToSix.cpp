// Steps 1 to 2 up to 5 to 6: the oldest data files. Persons join the matters
// as their contacts, disbursements become expenditures, the system record
// gains its settings, firms and persons become contacts, and an
// appointment's schedule and details become one appointment.

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <QFileInfo>

#include "conversion/engine/Ladder.h"
#include "conversion/engine/RoutineSupport.h"
#include "datafile/CreateDataFile.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Fields.h"

namespace zarn {

using namespace convert;

namespace {

// The person a version 1 or 3 matter named becomes its first contact. A
// version-3 person follows the highest firm code, as ConvertFirmV3 of the
// same step renumbered the persons. A link the matter has already is kept.
class MatterWithPerson final : public RoutineWork {
public:
    MatterWithPerson(const RowColumns& rc, ConversionRun& run, bool raised) : m_run(run), m_raised(raised)
    {
        m_job = Cols(rc).old("JOBCODE");
        m_person = Cols(rc).old("PERSONCODE");
    }

    bool begin(RoutineStage&) override
    {
        // The link statement is prepared once per table and reused for every row. Its order, type
        // and solicitor code are fixed at 1, 0 and 0; only the matter and the person are bound. A
        // statement that fails to prepare is not reported here: row then adds each matter without
        // its link.
        m_link = std::make_unique<Statement>(
            m_run.file->db(), "INSERT INTO \"MatterContact\"(\"JobCode\", \"PERSONCODE\", \"Order\", \"Type\", "
                              "\"SOLICITORCODE\") VALUES(?1, ?2, 1, 0, 0)");
        return true;
    }

    Outcome row(const Row& old, Row&) override
    {
        // A person code of zero or below names no person, so the matter is added with no contact
        // row.
        const int64_t person = num(old, m_person);
        if (person <= 0 || !*m_link)
            return Outcome::Add;
        sqlite3_stmt* l = m_link->get();
        sqlite3_bind_int64(l, 1, num(old, m_job));
        // For a version-3 matter, person 4 with contactCounter 120 is linked as contact 124. For
        // version 1 it stays 4.
        sqlite3_bind_int64(l, 2, person + (m_raised ? m_run.contactCounter : 0));
        sqlite3_step(l);
        // The reset lets the next row rebind both values on the same statement.
        sqlite3_reset(l);
        return Outcome::Add;
    }

    bool end(RoutineStage&) override
    {
        // The statement is released when the table's stage ends, so none outlives this work.
        m_link.reset();
        return true;
    }

private:
    ConversionRun& m_run;
    bool m_raised;
    std::unique_ptr<Statement> m_link;
    int m_job, m_person;
};

// Each call of the returned factory builds a fresh work object for one table, carrying the version
// flag it captured.
RoutineWorkFactory matterWithPerson(bool raised)
{
    return [raised](const RowColumns& rc, ConversionRun& run) -> std::unique_ptr<RoutineWork> {
        return std::make_unique<MatterWithPerson>(rc, run, raised);
    };
}

// The old notes become the authority's reference; version 4's comment was
// its web address.
RowHookFactory authority(bool commentIsWeb)
{
    // Column indexes are resolved once per table; the returned hook then runs once per row.
    return [commentIsWeb](const RowColumns& rc, ConversionRun&) -> RowHook {
        const Cols c(rc);
        const int notes = c.old("NOTES"), reference = c.cur("Reference"), comment = c.cur("Comment"),
                  web = c.cur("WebAddress");
        // -1 stands for the absent old column. A version-3 authority (commentIsWeb false)
        // therefore gets an empty web address.
        const int oldComment = commentIsWeb ? c.old("COMMENT") : -1;
        return [=](const Row& old, Row& r, QString&) {
            setText(r, reference, cut(txt(old, notes), 1000));
            // The new comment column is always cleared, whichever version the row came from.
            setText(r, comment, {});
            setText(r, web, oldComment >= 0 ? cut(txt(old, oldComment), 1024) : QByteArray());
            return true;
        };
    };
}

// A note's number was a text: a whole number stays its number, anything else
// (or a number another note took) gets the next one above the highest, and
// a text beyond the 255 characters kept is cut; each is listed. A note whose
// whole text another note has already is left out and listed; one whose first
// 255 characters another note keeps (a note's text is one of a kind, letter
// case aside) ends in a number of its own, " (2)", " (3)", ..., cut only as
// far as that number needs room, and is listed.
class TextNoteV4 final : public RoutineWork {
public:
    TextNoteV4(const RowColumns& rc, ConversionRun& run) : m_run(run)
    {
        const Cols c(rc);
        m_oldId = c.old("NOTEID");
        m_oldText = c.old("NOTETEXT");
        m_id = c.cur("NOTEID");
        m_text = c.cur("NOTETEXT");
    }

    // Lists NOTEID and NOTETEXT, the two columns row sets itself from the old ones.
    std::vector<QString> notCopied() const override { return {QStringLiteral("NOTEID"), QStringLiteral("NOTETEXT")}; }

    bool begin(RoutineStage&) override
    {
        sqlite3* db = m_run.file->db();
        {
            // The old table is scanned first so that renumbered notes start above every valid old
            // number. With old numbers "7", "A12" and "30", m_highest becomes 30 and the first
            // renumbered note gets 31.
            Statement ids(db, "SELECT \"NOTEID\" FROM \"TextNote\"");
            if (!ids) {
                m_run.say(QStringLiteral("open TextNote : ConvertTextNoteV4 ") + m_run.file->errorText());
                return false;
            }
            while (sqlite3_step(ids.get()) == SQLITE_ROW) {
                int32_t id = 0;
                // A NULL number reads as an empty array, which wholeNumber rejects, so it cannot
                // raise the highest.
                if (wholeNumber(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(ids.get(), 0))), id))
                    m_highest = std::max(m_highest, int64_t(id));
            }
        }
        // The column's collation is the key's: letter case aside.
        m_sameText =
            std::make_unique<Statement>(db, "SELECT \"NOTEID\", \"NOTETEXT\" FROM \"TextNote2\" WHERE \"NOTETEXT\"=?1");
        // Both lookups run against TextNote2, which receives the converted rows, so each row sees
        // only the notes added before it.
        m_sameId = std::make_unique<Statement>(db, "SELECT 1 FROM \"TextNote2\" WHERE \"NOTEID\"=?1");
        if (!*m_sameText || !*m_sameId) {
            m_run.say(QStringLiteral("open TextNote : ConvertTextNoteV4 ") + m_run.file->errorText());
            return false;
        }
        return true;
    }

    Outcome row(const Row& old, Row& r) override
    {
        const QByteArray given = txt(old, m_oldId).trimmed();
        const QByteArray whole = txt(old, m_oldText);
        // Trailing blanks are dropped before the whole-text check, so "Lease  " and "Lease" count
        // as the same text.
        QString kept = QString::fromUtf8(whole);
        while (kept.endsWith(QLatin1Char(' ')))
            kept.chop(1);
        // Blank texts are never treated as duplicates of one another.
        if (!kept.trimmed().isEmpty())
            if (const auto it = m_wholeTexts.find(kept); it != m_wholeTexts.end()) {
                m_run.stepListed << QStringLiteral("Text note %1: its text is that of text note %2, so it was left "
                                                   "out.")
                                        .arg(QString::fromUtf8(given))
                                        .arg(it->second);
                // A duplicate is skipped before any number is taken, so it uses up no number above
                // the highest.
                return Outcome::Skip;
            }
        // The first 255 characters, unless another note keeps them: then a
        // number of its own at the end, which a short text takes whole.
        QByteArray text = cut(whole, 255);
        int64_t sharedWith = 0;
        bool sameCase = true;
        QByteArray ending;
        int headChars = 0;
        // A blank opening is never looked up, so blank notes never get an ending.
        if (!text.trimmed().isEmpty())
            if (const std::optional<std::pair<int64_t, QByteArray>> other = holder(text)) {
                sharedWith = other->first;
                // The lookup matches regardless of letter case. sameCase tells whether the clash
                // is exact or differs only in case, which chooses the message wording.
                sameCase = other->second == text;
                // The counter is keyed on the case-folded opening, so "Lease" and "LEASE" share
                // one sequence. The reference stays bound to the map entry, so the update below
                // persists.
                int& next = m_nextEnding[QString::fromUtf8(text).toCaseFolded()];
                QByteArray candidate;
                // The search starts at " (2)", or at the counter's value if that is higher. For a
                // 300-character text, " (2)" is 4 bytes long, so 251 characters of head are kept
                // to make 255. The loop moves on to " (3)" and so on while a converted note
                // already holds the candidate.
                for (int n = std::max(next, 2);; ++n) {
                    ending = " (" + QByteArray::number(n) + ')';
                    const QByteArray head = cut(whole, 255 - int(ending.size()));
                    candidate = head + ending;
                    // headChars counts the characters of the head, not bytes. Later it tells
                    // whether the text lost anything to make room for the ending.
                    headChars = int(QString::fromUtf8(head).size());
                    if (!holder(candidate)) {
                        // The counter is set past the ending used, so the next note with this
                        // opening starts its search there.
                        next = n + 1;
                        break;
                    }
                }
                text = candidate;
            }
        int32_t id = 0;
        const bool numbered = wholeNumber(given, id);
        bool taken = false;
        // A valid number is taken only if a note already converted holds it.
        if (numbered) {
            sqlite3_stmt* s = m_sameId->get();
            sqlite3_bind_int64(s, 1, id);
            taken = sqlite3_step(s) == SQLITE_ROW;
            sqlite3_reset(s);
        }
        if (!numbered || taken) {
            // Renumbered notes take consecutive numbers above the highest seen. The old text of
            // the number appears in the listed message.
            id = int32_t(++m_highest);
            if (taken)
                m_run.stepListed << QStringLiteral("Text note %1: another note had its number, so it is now %2.")
                                        .arg(QString::fromUtf8(given))
                                        .arg(id);
            else
                m_run.stepListed << QStringLiteral("Text note %1: its number was not a whole number, so it is now %2.")
                                        .arg(QString::fromUtf8(given))
                                        .arg(id);
        }
        if (sharedWith != 0) {
            // Only the first 255 characters are shared when this text or the
            // other note's went on beyond them.
            const bool beyond = kept.size() > 255 || m_cutShort.contains(sharedWith);
            // A note numbered by this conversion is named by what the file
            // holds of it now: its text was its own only without the number.
            const auto given = m_endings.find(sharedWith);
            const QString other =
                given != m_endings.end()
                    ? QStringLiteral("what text note %1 holds now (given \"%2\" by this conversion)")
                          .arg(sharedWith)
                          .arg(QString::fromUtf8(given->second))
                    : (beyond ? QStringLiteral("those of text note %1") : QStringLiteral("that of text note %1"))
                          .arg(sharedWith);
            const QString opening =
                sameCase ? QString(
                    (beyond ? QStringLiteral("its first 255 characters are ") : QStringLiteral("its text is ")) + other
                    + u',')
                         : QString((beyond ? QStringLiteral("its first 255 characters differ from ")
                                           : QStringLiteral("its text differs from "))
                                   + other
                                   + QStringLiteral(" only in letter case, and no two notes may differ only in that,"));
            // The text was cut if the head is shorter than the kept text. A 20-character text
            // given " (2)" keeps all 20 characters and is reported only as having the ending
            // added. A 253-character text keeps 251 characters and is reported as cut.
            const QString done = headChars < kept.size()
                                     ? QStringLiteral("its text of %1 characters was cut to the first %2 and \"%3\" "
                                                      "added.")
                                           .arg(kept.size())
                                           .arg(headChars)
                                           .arg(QString::fromUtf8(ending))
                                     : QStringLiteral("\"%1\" was added to its text.").arg(QString::fromUtf8(ending));
            m_run.stepListed << QStringLiteral("Text note %1: ").arg(id) + opening + QStringLiteral(" so ") + done;
            // The ending is remembered so later clashes with this note can quote what it holds.
            m_endings.emplace(id, ending);
        } else if (kept.size() > 255)
            m_run.stepListed << QStringLiteral("Text note %1: its text of %2 characters was cut to the first 255.")
                                    .arg(id)
                                    .arg(kept.size());
        // The whole text is registered under the final number, even when an ending was added, so a
        // later exact copy is skipped and reported against this note.
        if (!kept.trimmed().isEmpty())
            m_wholeTexts.emplace(kept, id);
        // Only notes cut without an ending are recorded here. A note given an ending is already
        // reported by m_endings.
        if (kept.size() > 255 && sharedWith == 0)
            m_cutShort.insert(id);
        setInt(r, m_id, id);
        setText(r, m_text, text);
        return Outcome::Add;
    }

    bool end(RoutineStage&) override
    {
        // Statements and every map are released at the end of the table, so no state carries over
        // to another run of this work.
        m_sameText.reset();
        m_sameId.reset();
        m_wholeTexts.clear();
        m_nextEnding.clear();
        m_cutShort.clear();
        m_endings.clear();
        return true;
    }

private:
    // The note already converted whose text the key takes for `text`: its
    // number and its text as stored.
    std::optional<std::pair<int64_t, QByteArray>> holder(const QByteArray& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since candidate texts are temporaries.
        // Only the first matching row is returned.
        sqlite3_stmt* s = m_sameText->get();
        sqlite3_bind_text(s, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        std::optional<std::pair<int64_t, QByteArray>> found;
        if (sqlite3_step(s) == SQLITE_ROW)
            found.emplace(sqlite3_column_int64(s, 0),
                          QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                                     sqlite3_column_bytes(s, 1)));
        sqlite3_reset(s);
        return found;
    }

    // Accepts only 1 to the largest int32 after trimming. "0", "-3", "12a" and "3000000000" are
    // all rejected, so those notes are renumbered.
    static bool wholeNumber(const QByteArray& s, int32_t& out)
    {
        bool ok = false;
        const qlonglong v = s.trimmed().toLongLong(&ok);
        if (!ok || v < 1 || v > std::numeric_limits<int32_t>::max())
            return false;
        out = int32_t(v);
        return true;
    }

    ConversionRun& m_run;
    std::unique_ptr<Statement> m_sameText, m_sameId;
    // Each note's whole text (trailing blanks aside) added so far, with its number.
    std::unordered_map<QString, int32_t> m_wholeTexts;
    // The next ending number to try for notes of one opening (case folded),
    // so many such notes do not each try every number again.
    std::unordered_map<QString, int> m_nextEnding;
    // The notes whose text is the first 255 characters of a longer one.
    std::unordered_set<int64_t> m_cutShort;
    // The notes this conversion numbered, with the ending each was given.
    std::unordered_map<int64_t, QByteArray> m_endings;
    // Starting at 0 means that when no old note has a valid number, renumbering begins at 1.
    int64_t m_highest = 0;
    int m_oldId, m_oldText, m_id, m_text;
};

// An appointment's schedule record gives its number, date, time, user and
// length; its details record ("ApptData") the rest. A schedule without its
// details is converted from what it holds and listed.
class ApptV5 final : public RoutineWork {
public:
    // m_details is the old ApptData layout, used both to check the table's state and to name its
    // stored table.
    ApptV5(const RowColumns& rc, ConversionRun& run)
        : m_run(run), m_details(oldShape(*oldLayout(QStringLiteral("TSAD"))))
    {
        const Cols c(rc);
        m_sysId = c.old("SYSID");
        m_dateOld = c.old("DATE");
        m_timeOld = c.old("TIME");
        m_scheduled = c.old("SCHEDULEDID");
        m_id = c.cur("AppointmentId");
        m_date = c.cur("APPOINTMENTDATE");
        m_time = c.cur("APPOINTMENTTIME");
        m_user = c.cur("USERCODE");
        m_type = c.cur("APPOINTMENTTYPE");
        m_minutes = c.cur("REMINDERMINUTESBEFORE");
        m_frequency = c.cur("FREQUENCY");
        m_job = c.cur("JOBCODE");
        m_subject = c.cur("SUBJECT");
        m_location = c.cur("LOCATION");
        m_category = c.cur("CATEGORY");
        m_reminder = c.cur("REMINDER");
        m_note = c.cur("Note");
    }

    bool begin(RoutineStage&) override
    {
        LayoutState state = LayoutState::Other;
        QString why;
        // A failed check, or a table at some other layout, stops the whole table with a message.
        // why is empty when the check itself succeeded but found another layout.
        if (!layoutState(*m_run.file, m_details, state, why) || state == LayoutState::Other) {
            m_run.say(QStringLiteral("Couldnt locate Appt Data for any appointment: ")
                      + (why.isEmpty() ? QStringLiteral("the table ApptData has another layout") : why));
            return false;
        }
        // With no details table, no lookup is prepared, and every appointment is converted from
        // its schedule and listed as missing its details.
        if (state == LayoutState::Absent)
            return true;
        // ORDER BY with LIMIT 1 picks the earliest-stored details row when several share one
        // SYSID.
        m_find = std::make_unique<Statement>(m_run.file->db(),
                                             "SELECT \"JOBCODE\", \"SUBJECT\", \"LOCATION\", \"CATEGORY\", "
                                             "\"REMINDER\", \"NOTE\", \"TYPE\", \"REMINDERDATE\", \"REMINDERTIME\" "
                                             "FROM "
                                                 + quoted(m_details.stored)
                                                 + " WHERE \"SYSID\"=?1 ORDER BY \"SYSID\", \"zRowId\" LIMIT 1");
        if (!*m_find) {
            m_run.say(QStringLiteral("Couldnt locate Appt Data for any appointment: ") + m_run.file->errorText());
            return false;
        }
        return true;
    }

    Outcome row(const Row& old, Row& r) override
    {
        const int64_t sysId = num(old, m_sysId), date = num(old, m_dateOld), time = num(old, m_timeOld);
        setInt(r, m_id, sysId);
        setInt(r, m_date, date);
        setInt(r, m_time, time);
        // The user comes from the schedule's SCHEDULEDID column.
        setInt(r, m_user, num(old, m_scheduled));
        // Frequency 1 and a 15-minute reminder are the defaults. They are kept when the details
        // are missing or the reminder flag is 0.
        setInt(r, m_frequency, 1);
        setInt(r, m_minutes, 15);
        // rc starts at SQLITE_DONE, so an absent details table takes the same path as a schedule
        // without details.
        int rc = SQLITE_DONE;
        if (m_find) {
            sqlite3_stmt* f = m_find->get();
            sqlite3_bind_int64(f, 1, sysId);
            rc = sqlite3_step(f);
            if (rc == SQLITE_ROW) {
                const auto text = [f](int i, int n) {
                    return cut(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(f, i))), n);
                };
                const int64_t reminder = sqlite3_column_int64(f, 4);
                setInt(r, m_job, sqlite3_column_int64(f, 0));
                setText(r, m_subject, text(1, 255));
                setText(r, m_location, text(2, 255));
                setText(r, m_category, text(3, 20));
                setInt(r, m_reminder, reminder);
                setText(r, m_note, text(5, 10000));
                setText(r, m_type, text(6, 20));
                // The lead time in minutes counts 6000 time units to a minute and 1440 minutes to
                // a day. For example, a time of 5,400,000 with a reminder at 5,310,000 on the same
                // date gives 90,000 / 6000 = 15.
                if (reminder != 0)
                    setInt(r, m_minutes,
                           (time - sqlite3_column_int64(f, 8)) / 6000 + (date - sqlite3_column_int64(f, 7)) * 1440);
            }
            sqlite3_reset(f);
        }
        // Any step result other than a row or none refuses this appointment with the database's
        // error.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            m_run.say(QStringLiteral("Couldnt locate Appt Data for %1 ").arg(sysId) + m_run.file->errorText());
            return Outcome::Refused;
        }
        if (rc == SQLITE_DONE)
            m_run.stepListed << QStringLiteral("Appointment %1: its details were missing, so it was converted from "
                                               "its date, time and user alone.")
                                    .arg(sysId);
        return Outcome::Add;
    }

    bool end(RoutineStage&) override
    {
        m_find.reset();
        return true;
    }

private:
    ConversionRun& m_run;
    TableShape m_details;
    std::unique_ptr<Statement> m_find;
    int m_sysId, m_dateOld, m_timeOld, m_scheduled;
    int m_id, m_date, m_time, m_user, m_type, m_minutes, m_frequency, m_job, m_subject, m_location, m_category,
        m_reminder, m_note;
};

// The old counts of an appointment's occurrences per month were never
// exceptions to its pattern: kept as exceptions they would be dated by the
// year's number, a day two centuries back, and mark an occurrence nobody
// made. None are made; the table takes today's layout without them.
class TSCountV5 final : public RoutineWork {
public:
    // Every old count row is skipped, so the new table is created empty.
    Outcome row(const Row&, Row&) override { return Outcome::Skip; }
};

RowHookFactory invoiceOutstanding()
{
    return [](const RowColumns& rc, ConversionRun&) -> RowHook {
        const Cols c(rc);
        const int total = c.cur("InvoiceTotal"), gst = c.cur("GST"), paid = c.cur("AmountPaid"),
                  outstanding = c.cur("AmountOutstanding");
        return [=](const Row&, Row& r, QString&) {
            // The computation reads the new row after copying: total plus GST minus amount paid.
            // For example, 1000 + 100 − 300 stores 800.
            setInt(r, outstanding, num(r, total) + num(r, gst) - num(r, paid));
            return true;
        };
    };
}

RowHookFactory userRates()
{
    return [](const RowColumns& rc, ConversionRun&) -> RowHook {
        const Cols c(rc);
        const int hourly = c.old("BASEHOURLYRATE"), daily = c.old("BASEDAILYRATE"), perHour = c.cur("RATEPERHOUR"),
                  perDay = c.cur("RATEPERDAY");
        return [=](const Row& old, Row& r, QString&) {
            // The old base hourly and daily rates move into the renamed rate columns unchanged.
            setInt(r, perHour, num(old, hourly));
            setInt(r, perDay, num(old, daily));
            return true;
        };
    };
}

// The template field catalogue is a file of its own, which every data file
// shares: converted once, in a transaction of its own, and found current by
// every later conversion.
bool convertFieldsV3(ConversionRun& run)
{
    const QString path = TableLocation(Fields::table());
    // No catalogue file configured, or none on disk, means there is nothing to convert, which
    // counts as success.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return true;
    ConversionFile::Refusal refusal;
    QString error;
    std::unique_ptr<ConversionFile> file = ConversionFile::open(path, false, refusal, error);
    LayoutState state = LayoutState::Other;
    if (!file || !layoutState(*file, oldShape(*oldLayout(QStringLiteral("FIEV3"))), state, error)) {
        run.say(QStringLiteral("open Fields : ConvertFieldsV3 ") + path + QLatin1Char(' ') + error);
        return false;
    }
    // A catalogue already past this layout, or absent, is left alone and counts as success.
    if (state != LayoutState::At)
        return true;
    // The write lock is taken before copying, so the catalogue's conversion commits or rolls back
    // as one unit, apart from the data file's.
    if (!file->exec("BEGIN IMMEDIATE")) {
        run.say(QStringLiteral("open Fields : ConvertFieldsV3 ") + path + QLatin1Char(' ') + file->errorText());
        return false;
    }
    // A separate run object points the table routine at the catalogue file. It shares the main
    // run's progress and failure settings, and its messages and converted flag are merged back
    // afterwards.
    ConversionRun fields;
    fields.file = file.get();
    fields.progress = run.progress;
    fields.endProgress = run.endProgress;
    fields.failRoutine = run.failRoutine;
    fields.failAtAdd = run.failAtAdd;
    fields.reached = run.reached;
    bool ok = convertTable(fields, {"ConvertFieldsV3", "FIEV3", {}, {}, {}});
    if (ok && !file->exec("COMMIT")) {
        fields.say(QStringLiteral("Unable to copy Fields : ConvertFieldsV3 :") + path + QLatin1Char(' ')
                   + file->errorText());
        ok = false;
    }
    // The rollback runs only if the transaction is still open after a failure.
    if (!ok && file->inTransaction())
        file->exec("ROLLBACK");
    run.converted = run.converted || fields.converted;
    run.messages.insert(run.messages.end(), fields.messages.begin(), fields.messages.end());
    return ok;
}

RoutineWorkFactory textNotes()
{
    return [](const RowColumns& rc, ConversionRun& run) -> std::unique_ptr<RoutineWork> {
        return std::make_unique<TextNoteV4>(rc, run);
    };
}

RoutineWorkFactory appointments()
{
    return [](const RowColumns& rc, ConversionRun& run) -> std::unique_ptr<RoutineWork> {
        return std::make_unique<ApptV5>(rc, run);
    };
}

RoutineWorkFactory appointmentCounts()
{
    return
        [](const RowColumns&, ConversionRun&) -> std::unique_ptr<RoutineWork> { return std::make_unique<TSCountV5>(); };
}

} // namespace

namespace convert {

RowHookFactory systemRecord(int layout)
{
    return [layout](const RowColumns& rc, ConversionRun&) -> RowHook {
        const Cols c(rc);
        const int invoice = c.cur("INVOICETEMPLATE"), receipt = c.cur("RECEIPTTEMPLATE");
        // Each entry writes text when text is set, otherwise its number. "" writes an empty text
        // rather than the number.
        struct Fixed {
            int column;
            int64_t number;
            const char* text; // null: the number
        };
        std::vector<Fixed> fixed = {
            {c.cur("SUMMARYINVOICETEMPLATE"), 0, "Summary Invoice.dot"},
            {c.cur("SAVEDOCUMENTS"), 1, nullptr},
            {c.cur("MULTIFEEEARNER"), 0, nullptr},
            {c.cur("REQUIREFEEEARNER"), 0, nullptr},
            {c.cur("REQUIREFEETYPE"), 0, nullptr},
            {c.cur("RATEPRIORITY"), 0, nullptr},
            {c.cur("COUNTRY"), 0, "Australia"},
            {c.cur("LANGUAGE"), 0, "English"},
            {c.cur("INDUSTRY"), 0, "Legal"},
            {c.cur("TAXTYPE"), 0, "GST"},
            {c.cur("TAXRATE"), 1000, nullptr},
            {c.cur("CURRENCYSYMBOL"), 0, "$"},
            {c.cur("AccountingType"), 0, "Accrual"},
            {c.cur("DUEDATEOFFSET"), 30, nullptr},
            {c.cur("GSTType"), 0, nullptr},
            {c.cur("DIRECTORYSAVESTRATEGY"), 0, nullptr},
            {c.cur("DOCUMENTSAVESTRATEGY"), 0, nullptr},
            {c.cur("TemplateHeader"), 0, ""},
            {c.cur("TemplateFooter"), 0, ""},
        };
        // Only layouts 2, 3 and 5 pass these tests; 52 gets neither interest rate nor document
        // tracking.
        if (layout < 6) // version 6 kept its own
            fixed.push_back({c.cur("INTERESTRATE"), 900, nullptr});
        if (layout < 6 && layout != 52)
            fixed.push_back({c.cur("TRACKDOCUMENTS"), 1, nullptr});
        // Only layout 2 gets a receipt template, set before the rename below and so never renamed.
        if (layout == 2)
            fixed.push_back({receipt, 0, "Receipt.dot"});
        std::vector<std::pair<int, QByteArray>> statements;
        // Layout 2's five invoice statements come from the "Invoice" settings section, keyed
        // Statement1 to Statement5. They fall back to the defaults shown and are cut to 1000. The
        // first is written to FEEAGREEMENTSTATEMENT.
        if (layout == 2) {
            const QString section = QStringLiteral("Invoice");
            const std::pair<const char*, const char*> defaults[] = {
                {"Statement1", "This invoice is pursuant to the costs agreement dated"},
                {"Statement2",
                 "Payment is due within 30 days after date of issue.  Interest at the rate stipulated by the New South "
                 "Wales Supreme Court Rules is payable on all amounts outstanding for more than 30 days after the date "
                 "of issue of this invoice."},
                {"Statement3",
                 "Notice pursuant to Legal Profession Regulation 2002: You may apply to have the fees charged in this "
                 "invoice assessed under Part 11 of the Legal Profession Act 1987 within 30 days after receipt of this "
                 "invoice."},
                {"Statement4", ""},
                {"Statement5", ""},
            };
            const char* const fields[] = {"FEEAGREEMENTSTATEMENT", "STATEMENT2", "STATEMENT3", "STATEMENT4",
                                          "STATEMENT5"};
            for (int i = 0; i < 5; ++i)
                statements.emplace_back(c.cur(fields[i]), cut(setting(section, QString::fromLatin1(defaults[i].first),
                                                                      QString::fromUtf8(defaults[i].second))
                                                                  .toUtf8(),
                                                              1000));
        }
        // Both defaults are read from the settings once, when the hook is built, not for each row.
        // Each falls back to "Cash" and is cut to 20.
        const QByteArray expense =
            cut(setting(QStringLiteral("Config"), QStringLiteral("ExpenseType"), QStringLiteral("Cash")).toUtf8(), 20);
        const QByteArray income =
            cut(setting(QStringLiteral("Config"), QStringLiteral("IncomeType"), QStringLiteral("Cash")).toUtf8(), 20);
        const int expenseType = c.cur("DefaultExpenseType"), incomeType = c.cur("DefaultIncomeType");
        return [=](const Row&, Row& r, QString&) {
            for (const Fixed& f : fixed) {
                if (f.text)
                    setText(r, f.column, f.text);
                else
                    setInt(r, f.column, f.number);
            }
            for (const auto& [column, text] : statements)
                setText(r, column, text);
            // A template named "Internal:FirmOutstanding" in either the invoice or the receipt
            // column is renamed; any other name is kept.
            for (int column : {invoice, receipt})
                if (txt(r, column) == "Internal:FirmOutstanding")
                    setText(r, column, "Internal:ClientOutstanding");
            setText(r, expenseType, expense);
            setText(r, incomeType, income);
            return true;
        };
    };
}

} // namespace convert

// Returns true only when the SYSV2 layout is present and its table has a row. The earliest row's
// disbursement account goes to the out pointer when one is given, and null is allowed.
bool hasOldSystemRecord(ConversionFile& file, int32_t* disbursementAccount)
{
    LayoutState state = LayoutState::Other;
    QString error;
    const TableShape system = oldShape(*oldLayout(QStringLiteral("SYSV2")));
    if (!layoutState(file, system, state, error) || state != LayoutState::At)
        return false;
    Statement first(file.db(),
                    "SELECT \"DISBURSEMENTACCOUNT\" FROM " + quoted(system.stored) + " ORDER BY \"zRowId\" LIMIT 1");
    // A table with no rows counts as having no system record.
    if (!first || sqlite3_step(first.get()) != SQLITE_ROW)
        return false;
    if (disbursementAccount)
        *disbursementAccount = int32_t(sqlite3_column_int64(first.get(), 0));
    return true;
}

std::vector<LadderStep> stepsOneToSix()
{
    std::vector<LadderStep> steps;
    // Step 1's last entry checks for the old system record and stores its disbursement account in
    // the run.
    steps.push_back({1,
                     "ConvertToVersion2",
                     {matterContactV6Routine(),
                      {"ConvertMatterV1", "MATV1", {}, matterWithPerson(false)},
                      expenditureV6Routine(),
                      {"ConvertWorkItemsV1", "WKIV1", {}, workItemsWork(1)}},
                     {},
                     [](ConversionRun& run) { return hasOldSystemRecord(*run.file, &run.oldDisbursementAccount); }});
    // Step 2 converts only the system record, adding layout 2's templates and statements.
    steps.push_back({2, "ConvertToVersion3", {{"ConvertSystemV2", "SYSV2", systemRecord(2), {}}}, {}, {}});
    // ConvertFirmV3 comes before ConvertMatterV3, so the contact counter the matters add is the
    // one the firm routine left. ConvertFieldsV3 converts the shared catalogue through its own
    // function rather than a row routine.
    steps.push_back({3,
                     "ConvertToVersion4",
                     {matterContactV6Routine(),
                      {"ConvertSystemV3", "SYSV3", systemRecord(3), {}},
                      {"ConvertFirmV3", "FIRV3", {}, firmWork(3)},
                      {"ConvertAuthorityV3", "AUTV3", authority(false), {}},
                      expenditureV6Routine(),
                      {"ConvertWorkItemsV3", "WKIV3", {}, workItemsWork(3)},
                      {"ConvertMatterV3", "MATV3", {}, matterWithPerson(true)},
                      {"ConvertFieldsV3", "FIEV3", {}, {}, convertFieldsV3}},
                     // AddDefaultKits: the default document kits a file of
                     // version 4 came with; its outcome is not tested.
                     [](ConversionRun& run) { CreateDataFile(*run.ctx, uint8_t(CreateMode::Packs)); },
                     {}});
    steps.push_back({4,
                     "ConvertToVersion5",
                     {{"ConvertTopicV4", "TOPV4", {}, {}},
                      {"ConvertAuthorityV4", "AUTV4", authority(true), {}},
                      {"ConvertChronologyV4", "CHRV4", chronologyFormat(), {}},
                      {"ConvertTextNoteV4", "TXNV4", {}, textNotes()}},
                     // AddDefaultTextNotes; its outcome is not tested.
                     [](ConversionRun& run) { CreateDataFile(*run.ctx, uint8_t(CreateMode::StandardTexts)); },
                     {}});
    // Step 5 handles the two system layouts with hooks 5 and 52, so each gets its own share of the
    // fixed settings.
    steps.push_back({5,
                     "ConvertToVersion6",
                     {matterContactV6Routine(),
                      {"ConvertApptV5", "TSAV5", {}, appointments()},
                      {"ConvertFirmV5", "FIRV5", {}, firmWork(5)},
                      {"ConvertInvoiceV5", "INVV5", invoiceOutstanding(), {}},
                      {"ConvertInvoiceV5_2", "INVV52", {}, {}},
                      {"ConvertJournalV5", "JRNV5", {}, {}},
                      {"ConvertMatterV5", "MATV5", {}, {}},
                      {"ConvertSystemV5", "SYSV5", systemRecord(5), {}},
                      {"ConvertSystemV5_2", "SYSV52", systemRecord(52), {}},
                      {"ConvertTSCountV5", "TSCV5", {}, appointmentCounts()},
                      {"ConvertUsersV5", "USRV5", userRates(), {}}},
                     {},
                     {}});
    // The steps are returned in ladder order, 1 to 5.
    return steps;
}

} // namespace zarn
