#include "platform/IniFile.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include <sys/stat.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "platform/UserFiles.h"

namespace zarn {

namespace {

// One "key=value" line, or any other line of the section (comment, blank),
// kept as it was so that a rewrite leaves hand-made notes alone.
struct Line {
    bool entry = false;
    QString key;
    QString value; // for an entry: everything after the first "="; otherwise the raw line
};

struct Section {
    QString name; // as first written
    std::vector<Line> lines;
};

// What identifies one version of the file on disk. A write by anybody goes
// through a rename, so the inode changes even when the size and time do not.
struct Stamp {
    bool exists = false;
    qint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    bool operator==(const Stamp&) const = default;
};

struct Document {
    Stamp stamp;
    bool loaded = false;
    uint64_t revision = 0; // moved at each read and write
    std::vector<Section> sections; // the first may have an empty name: lines before any header
};

Stamp stampOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, static_cast<qint64>(st.st_ino), static_cast<qint64>(st.st_size),
            static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void parse(const QByteArray& bytes, Document& doc)
{
    doc.sections.clear();
    doc.sections.push_back({});
    // Exactly one byte-order mark is dropped (fromUtf8 would drop one more).
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // "\r\r\n" is one line end too (a file converted twice); a value
        // keeping a "\r" would lose it at the next write.
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (i == lines.size() - 1 && line.isEmpty())
            break; // the newline that ends the last line
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            doc.sections.push_back({trimmed.mid(1, trimmed.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const bool comment = trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
        if (eq > 0 && !comment && !line.left(eq).trimmed().isEmpty())
            doc.sections.back().lines.push_back({true, line.left(eq).trimmed(), line.mid(eq + 1)});
        else
            doc.sections.back().lines.push_back({false, {}, line});
    }
}

QByteArray render(const Document& doc)
{
    QString out;
    for (const Section& s : doc.sections) {
        if (&s != &doc.sections.front() || !s.name.isEmpty())
            out += QLatin1Char('[') + s.name + QStringLiteral("]\n");
        for (const Line& l : s.lines)
            out += (l.entry ? l.key + QLatin1Char('=') + l.value : l.value) + QLatin1Char('\n');
    }
    // A first line that begins with a byte-order mark keeps it: reading drops one.
    if (out.startsWith(QChar(0xFEFF)))
        out.prepend(QChar(0xFEFF));
    return out.toUtf8();
}

Section& sectionFor(Document& doc, const QString& name)
{
    for (Section& s : doc.sections)
        if (sameName(s.name, name))
            return s;
    doc.sections.push_back({name, {}});
    return doc.sections.back();
}

// A line break or NUL in a name or value would split the entry and let a
// value plant entries of its own; such writes are refused.
bool writable(const QString& section, const QString& key, const QString& value)
{
    auto breaks = [](const QString& s) {
        return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(0));
    };
    if (breaks(section) || breaks(key) || breaks(value) || section.contains(QLatin1Char(']')))
        return false;
    const QString k = key.trimmed();
    return !k.isEmpty() && !k.contains(QLatin1Char('=')) && !k.startsWith(QLatin1Char('['))
           && !k.startsWith(QLatin1Char(';')) && !k.startsWith(QLatin1Char('#'));
}

// Every IniFile on a path shares one document; settings are read by windows and
// by workers, so the cache is guarded.
class Cache {
public:
    static Cache& instance()
    {
        static Cache c;
        return c;
    }

    std::mutex mutex;

    // The document of path, read again when the file changed on disk.
    Document& current(const QString& path)
    {
        Document& doc = m_docs[path];
        const Stamp now = stampOf(path);
        if (doc.loaded && doc.stamp == now)
            return doc;
        ++doc.revision;
        doc.sections.clear();
        doc.sections.push_back({});
        if (now.exists) {
            QString why;
            if (const std::optional<QByteArray> bytes = readUserFile(path, &why))
                parse(*bytes, doc);
            else
                qWarning().noquote() << QStringLiteral("Cannot read settings file %1: %2").arg(path, why);
        }
        doc.stamp = now;
        doc.loaded = true;
        return doc;
    }

    bool write(const QString& path, Document& doc, bool ownerOnly)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile f(path);
        if (QString why; !openUserFile(f, QIODevice::WriteOnly, &why)) {
            qWarning().noquote() << QStringLiteral("Cannot write settings file %1: %2").arg(path, why);
            doc.loaded = false;
            return false;
        }
        if (ownerOnly)
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ++doc.revision;
        f.write(render(doc));
        if (!f.commit()) {
            qWarning().noquote() << QStringLiteral("Cannot write settings file %1: %2").arg(path, f.errorString());
            doc.loaded = false; // read the file again next time: it still holds the old text
            return false;
        }
        if (ownerOnly)
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        doc.stamp = stampOf(path);
        return true;
    }

private:
    std::map<QString, Document> m_docs;
};

} // namespace

// An absolute path is only cleaned: asking the file system for it costs a
// settings check (each diary reload makes one) more than the check itself.
IniFile::IniFile(QString path)
    : m_path(QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath()))
{}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    Cache& cache = Cache::instance();
    std::lock_guard lock(cache.mutex);
    const QString sec = section.trimmed();
    const QString k = key.trimmed();
    for (const Section& s : cache.current(m_path).sections)
        if (sameName(s.name, sec))
            for (const Line& l : s.lines)
                if (l.entry && sameName(l.key, k))
                    return l.value;
    return std::nullopt;
}

uint64_t IniFile::revision() const
{
    Cache& cache = Cache::instance();
    std::lock_guard lock(cache.mutex);
    return cache.current(m_path).revision;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    return value(section, key).value_or(fallback);
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    if (!writable(section, key, value)) {
        qWarning().noquote()
            << QStringLiteral("Setting [%1] %2 refused: a name or value holds a line break").arg(section, key);
        return false;
    }
    Cache& cache = Cache::instance();
    std::lock_guard lock(cache.mutex);
    Document& doc = cache.current(m_path);
    const QString sec = section.trimmed();
    const QString k = key.trimmed();
    bool found = false;
    for (Section& s : doc.sections) {
        if (!sameName(s.name, sec))
            continue;
        for (Line& l : s.lines) {
            if (l.entry && sameName(l.key, k)) {
                l.value = value; // the copy that value() answers
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    if (!found) {
        Section& s = sectionFor(doc, sec);
        // After the last entry, so blank lines that separate sections stay between them.
        auto at = s.lines.end();
        while (at != s.lines.begin() && !std::prev(at)->entry && std::prev(at)->value.trimmed().isEmpty())
            --at;
        s.lines.insert(at, {true, k, value});
    }
    return cache.write(m_path, doc, m_private);
}

bool IniFile::remove(const QString& section, const QString& key)
{
    Cache& cache = Cache::instance();
    std::lock_guard lock(cache.mutex);
    Document& doc = cache.current(m_path);
    const QString sec = section.trimmed();
    const QString k = key.trimmed();
    bool changed = false;
    for (Section& s : doc.sections) {
        if (!sameName(s.name, sec))
            continue;
        const auto before = s.lines.size();
        std::erase_if(s.lines, [&](const Line& l) { return l.entry && sameName(l.key, k); });
        changed = changed || s.lines.size() != before;
    }
    return !changed || cache.write(m_path, doc, m_private);
}

QStringList IniFile::sections() const
{
    Cache& cache = Cache::instance();
    std::lock_guard lock(cache.mutex);
    QStringList out;
    const Document& doc = cache.current(m_path);
    for (const Section& s : doc.sections) {
        if (&s == &doc.sections.front() && s.name.isEmpty()
            && std::none_of(s.lines.begin(), s.lines.end(), [](const Line& l) { return l.entry; }))
            continue;
        if (!out.contains(s.name, Qt::CaseInsensitive))
            out << s.name;
    }
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    Cache& cache = Cache::instance();
    std::lock_guard lock(cache.mutex);
    QStringList out;
    for (const Section& s : cache.current(m_path).sections)
        if (sameName(s.name, section.trimmed()))
            for (const Line& l : s.lines)
                if (l.entry && !out.contains(l.key, Qt::CaseInsensitive))
                    out << l.key;
    return out;
}

} // namespace zarn
