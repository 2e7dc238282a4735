#pragma once

#include <optional>

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include "zarnoffice.h"

class QFileDevice;

// Files the host names (an attachment to send, a file to save an item or an
// attachment to) are opened only here, after the host's file check
// (ZarnOfficeSetFileCheck): the library runs inside the host's process, and a
// descriptor it closed on a file the host keeps locked would drop the host's
// locks. A refused file fails the call with the host's reason.

namespace zarn::office {

void setFileCheck(ZarnFileCheck check, void* context);

// The host's reason for keeping the library off `path`, or nothing.
std::optional<QString> hostRefusal(const QString& path);
// Opens `file` (a QFile or QSaveFile with its name set) unless the host
// refuses it; false with the reason in `error`.
bool openHostFile(QFileDevice& file, QIODevice::OpenMode mode, QString* error);
// The whole file, or nothing with the reason in `error`.
std::optional<QByteArray> readHostFile(const QString& path, QString* error);

} // namespace zarn::office
