#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/Decimal.h"

namespace zarn {

// The ten tab-delimited files the other practice program exports, read as
// outside input: every line is checked before it is used.
//
//     ExportFileReader r(kMatterFile, path);
//     if (!r.open()) ... r.errorText()
//     while (auto line = r.next()) { ... line->fields[3] ... }
//     for (const QString& bad : r.refused()) log(bad);
//
// A file that starts with a byte-order mark is read as what the mark says:
// UTF-16 in either byte order, or UTF-8 (where a byte that starts no valid
// sequence is read as Windows-1252). A file without one is read as UTF-8
// when all of it is valid UTF-8, else as Windows-1252. A file whose text
// contradicts its UTF-16 mark does not open (errorText() says so), so
// nothing of it is read. Lines end in CR LF,
// LF or CR alike; surrounding double quotes of a field are stripped; every
// field is cut to its width. A line with more or fewer fields than its
// layout, a field holding a NUL or another control character, or date,
// amount or number fields that do not read exactly, is refused with the
// file and line number (see refused()); blank lines are passed over.

enum class ExportKind : uint8_t { Text, Date, Amount, Number };

struct ExportField {
    const char* name;
    int width;
    ExportKind kind = ExportKind::Text;
    // False for a field nothing of the import takes into the data file and
    // that tells no line from another: a line differing from another only in
    // such fields repeats it. A line's own sequence is no such field.
    bool read = true;
};

struct ExportLayout {
    const char* description; // "Matter file", used in refusals
    std::vector<ExportField> fields;
};

// The layouts, in the files' field order.
const ExportLayout& solicitorLayout();
const ExportLayout& personLayout();
const ExportLayout& matterLayout();
const ExportLayout& transactionLayout();
const ExportLayout& wipLayout();
const ExportLayout& invoiceLineLayout();
const ExportLayout& accountLayout();
const ExportLayout& chequeLayout();
const ExportLayout& chequeItemLayout();
const ExportLayout& chronologyLayout();

// Conversions of a field's text; nullopt when it does not read. Blank reads
// as 0 for each. A date is day, month name and two- or four-digit year
// ("5 Mar 07"), two-digit years in the runtime's window. Amounts and numbers
// may have a sign (before, after or as brackets), a "$" and "," between each
// three digits, and are read exactly or not at all: an amount has at most two
// decimals ("12.345" and "1.234,50" do not read), a number none (but zeros).
std::optional<int32_t> exportDate(const QString& text);
std::optional<Decimal> exportAmount(const QString& text);
// A whole number within a LONG.
std::optional<int32_t> exportNumber(const QString& text);

// The bytes of a file as text, by its byte-order mark or, without one, UTF-8
// when valid, else Windows-1252; the mark itself is dropped. Text behind a
// UTF-16 mark that is not UTF-16 reads as nothing, with *contradiction
// saying so.
QString decodeExportText(const QByteArray& bytes, QString* contradiction = nullptr);

struct ExportLine {
    int number = 0; // 1 for the file's first line
    QStringList fields;
};

class ExportFileReader {
public:
    ExportFileReader(const ExportLayout& layout, QString path);

    // False when the file cannot be read; errorText() says why.
    bool open();
    const QString& errorText() const { return m_error; }
    // The next usable line; nullopt at the end.
    std::optional<ExportLine> next();
    // "Matter file line 4: ..." for each line passed over, in order.
    const QStringList& refused() const { return m_refused; }

private:
    const ExportLayout& m_layout;
    QString m_path;
    QString m_error;
    QString m_text;
    qsizetype m_at = 0;
    int m_number = 0;
    QStringList m_refused;
};

} // namespace zarn
