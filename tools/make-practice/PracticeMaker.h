#pragma once

#include <cstdint>

#include <QString>

#include "platform/Status.h"

namespace zarn {

// How much a made practice holds. Appointments, tasks and documents follow
// the number of matters (three, two and three a matter).
struct PracticeSize {
    int matters = 0;
    int contacts = 0;
    int workItems = 0;
    int documents = -1;      // register entries spread over the matters; -1: three a matter
    int tasks = -1;          // tasks spread over the matters; -1: two a matter
    bool busyLedger = false; // the busiest matter and bank account (BusyLedger.h)

    static PracticeSize tiny() { return {5, 20, 50}; }               // for tests
    static PracticeSize standard() { return {5000, 20000, 150000}; } // a busy practice of ten years
    static PracticeSize large() { return {15000, 60000, 450000, -1, -1, true}; }
};

// What a made practice holds, as written.
struct PracticeCounts {
    int64_t contacts = 0;
    int64_t matters = 0;
    int64_t matterContacts = 0;
    int64_t workItems = 0;
    int64_t appointments = 0;
    int64_t tasks = 0;
    int64_t documents = 0;
    int64_t journals = 0;         // general journal entries
    int64_t payments = 0;         // spend-money payments, matter expenses included
    int64_t invoices = 0;         // monthly invoices of the active matters' older work
    int64_t closes = 0;           // financial years closed
    int64_t receipts = 0;         // receipts paying them, some leaving credits
    int64_t writeOffs = 0;        // unpaid balances written off to bad debt
    int64_t interestInvoices = 0; // interest charged on overdue invoices
    int64_t otherIncome = 0;      // receive-money entries of every class
    int64_t reconciliations = 0;  // monthly bank statements reconciled
};

// Builds a realistic practice in a new data file: the default records of
// CreateDataFile, the practitioner's settings and one user without a password
// (so the file opens straight away), firms, solicitors, parties and payees,
// matters with their contacts, time entries and disbursements priced through
// the pricing routines, appointments and tasks (their reminders answered up
// to the last day, as in a practice in daily use), register entries, and the
// practice's general journal entries (capital, fees banked, chambers costs,
// insurance, depreciation) posted through the journal engine, dated over the
// ten years that end on the practice's today (the day it is made, unless
// setToday says otherwise), and monthly invoices of the active matters'
// older work. The same seed and today give the same practice.
// Work is written a batch of matters at a time, one transaction a batch, and
// each matter's totals are recomputed once.
class PracticeMaker {
public:
    static constexpr uint32_t kDefaultSeed = 20241231;

    explicit PracticeMaker(PracticeSize size, uint32_t seed = kDefaultSeed);

    // Makes the file at `path` (which must not exist; ".ZRN" is added when the
    // name lacks it). Answers the first failure; a failed practice is removed.
    Status build(QString& path);
    const PracticeCounts& counts() const { return m_counts; }
    // Closes each financial year (to 30 June) that ends within the journal's
    // dates, as the year-end window does, after everything is posted.
    void setCloseYears(bool close) { m_closeYears = close; }
    // The practice's last day; 0 (the default) is the day it is made. Tests
    // and benchmarks pass a fixed day so that what they make stays the same.
    void setToday(int32_t day) { m_today = day; }
    // The fixed day tests and benchmarks make their practices to: 31 December 2024.
    static int32_t fixedToday();

private:
    PracticeSize m_size;
    uint32_t m_seed;
    PracticeCounts m_counts;
    bool m_closeYears = false;
    int32_t m_today = 0;
};

} // namespace zarn
