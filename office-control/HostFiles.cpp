/*
 * Keeps the host's file check and its context under one mutex and asks that check before the
 * library opens any file the host named. hostRefusal copies the pair under the lock and calls the
 * check only after releasing it, so a check that calls setFileCheck itself does not deadlock.
 * openHostFile and readHostFile build on hostRefusal and, on failure, write either the host's
 * reason or Qt's error text to `error`.
 */
#include "office-control/HostFiles.h"

#include <mutex>

#include <QFile>

namespace zarn::office {

namespace {

std::mutex g_mutex;
ZarnFileCheck g_check = nullptr;
void* g_context = nullptr;

} // namespace

void setFileCheck(ZarnFileCheck check, void* context)
{
    std::lock_guard lock(g_mutex);
    g_check = check;
    g_context = context;
}

// Without a check, or for an empty path, nothing is refused. Only a non-zero answer from the check
// counts as a refusal.
std::optional<QString> hostRefusal(const QString& path)
{
    ZarnFileCheck check = nullptr;
    void* context = nullptr;
    {
        std::lock_guard lock(g_mutex);
        check = g_check;
        context = g_context;
    }
    if (!check || path.isEmpty())
        return std::nullopt;
    // The buffer is zeroed and its last byte is forced to NUL below, so a check that fills all
    // 1024 bytes still leaves a terminated string.
    char reason[1024] = {};
    const QByteArray name = path.toUtf8();
    if (check(context, name.constData(), reason, int32_t(sizeof reason)) == 0)
        return std::nullopt;
    reason[sizeof reason - 1] = '\0';
    const QString why = QString::fromUtf8(reason);
    // A refusal with an empty reason still fails the call, using a default text that names the
    // path.
    return why.isEmpty() ? QStringLiteral("%1 may not be opened.").arg(path) : why;
}

// `error` is written only when false is answered, and must then point somewhere.
bool openHostFile(QFileDevice& file, QIODevice::OpenMode mode, QString* error)
{
    if (std::optional<QString> refused = hostRefusal(file.fileName())) {
        *error = *refused;
        return false;
    }
    if (file.open(mode))
        return true;
    *error = file.errorString();
    return false;
}

std::optional<QByteArray> readHostFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!openHostFile(file, QIODevice::ReadOnly, error))
        return std::nullopt;
    // readAll can stop early on a read error, so the device's error is checked before the bytes
    // are trusted as the whole file.
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

} // namespace zarn::office
