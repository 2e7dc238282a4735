#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// A data file opened or created on this machine, with its options here (side
// file "History.dat", prefix FH).
struct FileHistory {
    int32_t FILEID{};
    QString DESCRIPTION;
    QString FILENAME;
    QString TEMPLATEFOLDER;
    QString DOCUMENTSFOLDER;
    int32_t LASTOPENEDDATE{};
    int32_t LASTOPENEDTIME{};
    uint8_t SHOWREMINDERS{};
    // OUTLOOKSYNCGROUP
    uint8_t SYNCAPPOINTMENTS{};
    uint8_t SYNCCONTACTS{};
    uint8_t SYNCTASKS{};
    uint8_t SYNCMATTERS{};
    int32_t HOWOFTENMINUTES{};
    // The account that stands in for the mail and calendar program: a
    // CalDAV/CardDAV server and an IMAP mailbox with its SMTP server (same
    // user and password). Blank until set; passwords live in the secrets file.
    QString DAVADDRESS;
    QString DAVUSER;
    QString IMAPSERVER;
    int32_t IMAPPORT{};
    QString IMAPUSER;
    QString SMTPSERVER;
    int32_t SMTPPORT{};
    RecordMeta zRow;

    static constexpr KeyRef FileHistoryKey{"FileHistoryKey", 0};
    static constexpr KeyRef FileNameKey{"FileNameKey", 1};
    static constexpr KeyRef LastOpenedKey{"LastOpenedKey", 2};

    static const TableDef& table();
};

} // namespace zarn
