#pragma once

#include <cstdint>
#include <memory>

#include <QString>

#include "dictionary/tables/System.h"
#include "platform/Decimal.h"

namespace zarn {

// The open data file's own synchronisation choices, copied from its history
// record when it opens; the navigation toolbox's timer reads them.
struct OutlookSyncOptions {
    uint8_t SYNCAPPOINTMENTS = 0;
    uint8_t SYNCCONTACTS = 0;
    uint8_t SYNCTASKS = 0;
    uint8_t SYNCMATTERS = 0;
    int32_t HOWOFTENMINUTES = 0;
};

// The values that belong to the open data file. An open or a close replaces
// the whole value at once, so a reader never sees half of one practice and half
// of another; a worker thread takes a copy when it starts.
struct PracticeSession {
    QString DataFileName; // full path of the data file opened last
    bool DataFileOpened = false;
    QString DataFileOpenText; // blank before the first open, "1" open, "0" closed
    Decimal GSTRate{1000, 2}; // GST:Rate, 10.00 until a data file sets it
    QString TaxWord = QStringLiteral("GST");
    QString CurrencySymbol = QStringLiteral("$");
    uint8_t CurrentSaveDocuments = 0;
    bool TaggingAllowed = false; // set by the first open and kept afterwards
    OutlookSyncOptions SyncOptions;
    System SystemRecord; // as read when the file was opened
};

// The current value (a copy).
PracticeSession practiceSession();
// Replaces the current value.
void setPracticeSession(PracticeSession session);

} // namespace zarn
