// The reader of the other practice program's export files: whatever the bytes,
// every non-blank line is either handed on or refused (never both, never
// lost, whatever its line ends), a line handed on has exactly its layout's
// fields, each within its width, and its date, amount and number fields read.
// A file the reader refuses whole (its text contradicts its byte-order mark)
// is refused for that alone and reads nothing.
//
// Input: the first byte picks the layout; the rest is the file.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "exchange/import/ExportFiles.h"
#include "fuzz/FuzzInput.h"

using namespace zarn;
using fuzz::check;

namespace {

const ExportLayout& layoutFor(uint8_t pick)
{
    using Layout = const ExportLayout& (*)();
    static const Layout layouts[] = {solicitorLayout,  personLayout,      matterLayout,  transactionLayout,
                                     wipLayout,        invoiceLineLayout, accountLayout, chequeLayout,
                                     chequeItemLayout, chronologyLayout};
    return layouts[pick % std::size(layouts)]();
}

// The non-blank lines of the text, cut at CR LF, LF or CR.
int nonBlankLines(const QString& text)
{
    int lines = 0;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = from;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        if (!QStringView(text).mid(from, end - from).trimmed().isEmpty())
            ++lines;
        from = end + ((end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n') ? 2 : 1);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/zarn-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + u"/zarn-fuzz-XXXXXX");
    const QString path = dir.filePath(QStringLiteral("export.txt"));
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            fuzz::fail("cannot write the test file", path);
    }
    const ExportLayout& layout = layoutFor(data[0]);
    ExportFileReader reader(layout, path);
    if (!reader.open()) {
        // The reader's own refusal (text that contradicts its UTF-16 mark),
        // which the import shows beside the file's name: nothing of it read.
        QString why;
        decodeExportText(bytes, &why);
        check(!why.isEmpty(), "a file that is there does not open", reader.errorText());
        check(reader.errorText() == why, "a refused file is refused for what its bytes are", reader.errorText());
        check(!reader.next() && reader.refused().isEmpty(), "a refused file reads nothing", why);
        return 0;
    }

    int handed = 0;
    int lastNumber = 0;
    while (const std::optional<ExportLine> line = reader.next()) {
        ++handed;
        check(line->number > lastNumber, "lines come in order", QString::number(line->number));
        lastNumber = line->number;
        check(line->fields.size() == static_cast<qsizetype>(layout.fields.size()), "a line has its layout's fields",
              line->fields.join(u'|'));
        for (qsizetype i = 0; i < line->fields.size(); ++i) {
            const ExportField& f = layout.fields[static_cast<size_t>(i)];
            const QString& value = line->fields[i];
            check(value.size() <= f.width, "a field is cut to its width", value);
            switch (f.kind) {
            case ExportKind::Text: break;
            case ExportKind::Date: check(exportDate(value).has_value(), "a date handed on reads", value); break;
            case ExportKind::Number: check(exportNumber(value).has_value(), "a number handed on reads", value); break;
            case ExportKind::Amount: {
                const std::optional<Decimal> amount = exportAmount(value);
                check(amount.has_value(), "an amount handed on reads", value);
                // Read exactly: what it reads as, written plainly, reads the same.
                check(exportAmount(amount->toText()) == amount, "an amount reads back as itself", value);
                break;
            }
            }
        }
    }
    const int total = nonBlankLines(decodeExportText(bytes));
    check(handed + reader.refused().size() == total, "every line is handed on or refused", [&]() -> QString {
        return QStringLiteral("%1 handed on, %2 refused, %3 lines\n").arg(handed).arg(reader.refused().size()).arg(total)
               + reader.refused().join(u'\n');
    });
    return 0;
}
