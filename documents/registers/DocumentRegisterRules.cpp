/*
 * Turns a document register entry into what a row shows and decides which entries a register
 * lists. Icon numbers come from the entry's class or its file extension, and iconPicture turns
 * them into picture names. The Description column's text is chosen by class, falling back from the
 * description to the file name to the template. registerFilter combines a draft-status condition
 * and a matter condition into one Filter. Stored names are written relative to the documents
 * folder where they can be.
 */
#include "documents/registers/DocumentRegisterRules.h"

#include <algorithm>
#include <array>

#include "documents/generator/DocumentFileNames.h"

namespace zarn {

// Only the text after the last dot counts, trimmed and upper-cased: "Letter.Docx " gives "DOCX",
// so 9. No dot gives 0, as does an unlisted extension such as "archive.tar.gz" ("GZ").
int iconForFileName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    const QString ext = name.mid(dot + 1).trimmed().toUpper();
    static const struct {
        const char* ext;
        int icon;
    } table[] = {{"DOC", 9},   {"DOCX", 9}, {"XLS", 10},  {"XLSX", 10}, {"PPT", 11},
                 {"PPTX", 11}, {"PDF", 12}, {"HTM", 13},  {"HTML", 13}, {"MSG", 20},
                 {"TXT", 18},  {"JPG", 19}, {"JPEG", 19}, {"GIF", 19},  {"BMP", 19}};
    for (const auto& e : table)
        if (ext == QLatin1String(e.ext))
            return e.icon;
    return 0;
}

// Classes 1 and 4 name a file, so their icon follows its extension; any class outside 1 to 5 gets
// 0, which has no picture.
int documentIcon(const Documents& d, int emailIcon)
{
    switch (d.DocumentClass) {
    case 1:
    case 4: return iconForFileName(d.DocumentName.trimmed());
    case 2:
    case 5: return emailIcon;
    case 3: return 7;
    default: return 0;
    }
}

// Numbers are 1-based into the table: 9 gives pictures[8], "~word_small.ico". Both 8 and 20 give
// the e-mail picture.
QString iconPicture(int number)
{
    static const std::array<const char*, 20> pictures{"~icon_contact_small_d.ico",
                                                      "~icon_matter_small_d.ico",
                                                      "~icon_invoices_small_d.ico",
                                                      "~icon_receipts_small_d.ico",
                                                      "~icon_contact_small_d.ico",
                                                      "~icon_letters_small_d.ico",
                                                      "~icon_phone_small_d.ico",
                                                      "~icon_email_small_d.ico",
                                                      "~word_small.ico",
                                                      "~excel_small.ico",
                                                      "~powerpoint_small.ico",
                                                      "~pdf_small.ico",
                                                      "~iexplorer_small.ico",
                                                      "~icon_template_small_d.ico",
                                                      "~folder.ico",
                                                      "~folderup.ico",
                                                      "~icon_pack_small_d.ico",
                                                      "~txt_small.ico",
                                                      "~img_small.ico",
                                                      "~icon_email_small_d.ico"};
    // 0, negatives and anything above 20 give an empty name rather than indexing outside the
    // table.
    if (number < 1 || number > int(pictures.size()))
        return {};
    return QString::fromLatin1(pictures[std::size_t(number - 1)]);
}

QString documentClassText(uint8_t documentClass)
{
    switch (documentClass) {
    case 1: return QStringLiteral("Generated Document");
    case 2: return QStringLiteral("Generated Email");
    case 3: return QStringLiteral("Phone Call");
    case 4: return QStringLiteral("External Document");
    case 5: return QStringLiteral("Received Email");
    default: return {};
    }
}

// Splits at whichever separator comes last, so mixed paths work: "C:\a/b\c.doc" gives "c.doc".
QString fileNamePart(const QString& name)
{
    const QString n = name.trimmed();
    // lastIndexOf returns -1 for a missing separator, so with neither present cut + 1 is 0 and the
    // whole trimmed name is kept.
    const qsizetype cut = std::max(n.lastIndexOf(QLatin1Char('/')), n.lastIndexOf(QLatin1Char('\\')));
    return n.mid(cut + 1);
}

// The emptiness tests use the trimmed description, but a non-blank description is returned as
// stored, untrimmed.
QString rowDescription(const Documents& d)
{
    const QString description = d.Description.trimmed();
    switch (d.DocumentClass) {
    case 1:
        if (!description.isEmpty())
            return d.Description;
        if (!d.DocumentName.trimmed().isEmpty())
            return fileNamePart(d.DocumentName);
        return d.TEMPLATENAME;
    case 2: return d.TEMPLATENAME;
    // Phone calls and received e-mails show the description as it is, even when it is blank.
    case 3:
    case 5: return d.Description;
    case 4: return description.isEmpty() ? fileNamePart(d.DocumentName) : d.Description;
    default: return {};
    }
}

bool isTaggable(const Documents& d)
{
    return !d.DocumentName.trimmed().isEmpty() && d.DocumentClass != 2 && d.DocumentClass != 5;
}

Filter matterFilter(int32_t jobCode)
{
    return Filter::eq(QStringLiteral("JobCode"), jobCode);
}

// The conditions are and-ed, and either one may be left out: status 0 with allMatters false gives
// DraftStatus = 0 and JobCode = jobCode. Status 2 with allMatters true gives a default-constructed
// Filter with no condition.
Filter registerFilter(int status, bool allMatters, int32_t jobCode)
{
    Filter f;
    if (status != 2)
        f = Filter::eq(QStringLiteral("DraftStatus"), status);
    // The empty check keeps the matter condition from being joined to a filter that has no
    // condition yet.
    if (!allMatters)
        f = f.isEmpty() ? matterFilter(jobCode) : f && matterFilter(jobCode);
    return f;
}

bool isUnderFolder(const QString& path, const QString& folder)
{
    return IsUnderFolder(path, folder);
}

// If the path cannot be made relative to the documents folder (ToStoredPath returns empty), the
// full path is stored unchanged.
QString storedDocumentName(const QString& path, const QString& documentsFolder)
{
    const QString stored = ToStoredPath(path, documentsFolder, QStringLiteral("<Documents>"));
    return stored.isEmpty() ? path : stored;
}

} // namespace zarn
