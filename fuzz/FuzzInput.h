#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include <QByteArray>
#include <QString>
#include <QStringList>

// What every target shares: the input read as UTF-8 text cut into parts at
// line ends, and a failed property reported the way libFuzzer keeps it.
namespace zarn::fuzz {

inline QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The first `count - 1` lines and the rest (which may hold more line ends).
inline QStringList parts(const QString& input, int count)
{
    QStringList out;
    qsizetype from = 0;
    for (int i = 0; i < count - 1; ++i) {
        const qsizetype at = input.indexOf(QLatin1Char('\n'), from);
        if (at < 0)
            break;
        out << input.mid(from, at - from);
        from = at + 1;
    }
    out << input.mid(from);
    while (out.size() < count)
        out << QString();
    return out;
}

[[noreturn]] inline void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "property failed: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

// `detail` is a text or a function giving it, asked for only when the property fails.
template <class Detail>
void check(bool holds, const char* what, Detail&& detail)
{
    if (holds)
        return;
    if constexpr (std::is_invocable_v<Detail>)
        fail(what, detail());
    else
        fail(what, detail);
}

// Whether an object sent to a server holds no control character but the
// tab and line ends (a CR only before its LF), as iCalendar and vCard require.
inline bool onlyAllowedControls(const QByteArray& object)
{
    for (qsizetype i = 0; i < object.size(); ++i) {
        const char ch = object[i];
        if ((uchar(ch) < 0x20 && ch != '\t' && ch != '\r' && ch != '\n') || ch == 0x7F
            || (ch == '\r' && (i + 1 == object.size() || object[i + 1] != '\n')))
            return false;
    }
    return true;
}

} // namespace zarn::fuzz
