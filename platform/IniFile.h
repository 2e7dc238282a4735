#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

namespace zarn {

// A settings file of sections and "key=value" lines. Sections and keys are
// compared without regard to case; values are kept exactly as written (UTF-8,
// commas and quotes included). A missing entry is distinguished from an empty
// one. Every change is written at once and atomically. Objects on the same path
// share what they read, so every window sees the others' changes.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    std::optional<QString> value(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& fallback) const;
    // Writes the entry; false when the file cannot be written.
    bool setValue(const QString& section, const QString& key, const QString& value);
    bool remove(const QString& section, const QString& key);
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    // Moves whenever what the file answers may have changed (written here,
    // or changed on disk): a reader that keeps values reads them again.
    uint64_t revision() const;

    // Files holding secrets are kept readable by their owner only.
    void setPrivate(bool ownerOnly) { m_private = ownerOnly; }

private:
    QString m_path;
    bool m_private = false;
};

} // namespace zarn
