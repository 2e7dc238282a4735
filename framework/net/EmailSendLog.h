#pragma once

#include <QString>

#include "platform/Status.h"

namespace zarn {

// "emailsend.log": the e-mails of a sending run that failed, one line each,
// kept in the data folder (paths::dataFolder()). A line is the sender's error
// text (EMAILERRORSTRING), which names the To and Cc lists but never the blind
// copies.
class EmailSendLog {
public:
    static QString path();
    // Starts the log of a new run: the file is made anew and empty.
    static Status startNew();
    // Adds one line; line breaks inside it become blanks.
    static Status append(const QString& line);
};

} // namespace zarn
