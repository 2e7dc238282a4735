/*
 * Converts between UTF-8 std::string and OUString, builds named property values and sets
 * properties, and turns local paths into file URLs and back. It also maps a UNO exception to a
 * Failure with a one-line message.
 */
#include "office-control/word/Uno.h"

#include <osl/file.hxx>
#include <rtl/string.hxx>

#include <QDir>
#include <QFileInfo>

namespace zarn::office::uno {

OUString fromUtf8(const std::string& s)
{
    // The explicit length means the string needs no terminator and any embedded NUL is carried
    // over.
    return OUString(s.data(), sal_Int32(s.size()), RTL_TEXTENCODING_UTF8);
}

std::string toUtf8(const OUString& s)
{
    const OString o = OUStringToOString(s, RTL_TEXTENCODING_UTF8);
    return std::string(o.getStr(), size_t(o.getLength()));
}

css::beans::PropertyValue prop(const char* name, const Any& value)
{
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

void setProperty(const Reference<css::beans::XPropertySet>& set, const char* name, const Any& value)
{
    set->setPropertyValue(OUString::createFromAscii(name), value);
}

OUString fileUrl(const std::string& path)
{
    // The path is made absolute against the current directory and then cleaned, so
    // "docs/../a.docx" becomes "<cwd>/a.docx" before conversion.
    const QString absolute = QFileInfo(QString::fromUtf8(path.c_str())).absoluteFilePath();
    const QByteArray utf8 = QDir::cleanPath(absolute).toUtf8();
    OUString url;
    if (osl::FileBase::getFileURLFromSystemPath(fromUtf8(std::string(utf8.constData(), size_t(utf8.size()))), url)
        != osl::FileBase::E_None)
        throw Failure{kErrorBadValue, "The path " + path + " is not valid."};
    return url;
}

std::string systemPath(const OUString& url)
{
    OUString path;
    // A URL that does not convert comes back as its own text rather than failing.
    if (osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None)
        return toUtf8(url);
    return toUtf8(path);
}

Failure failureOf(const css::uno::Exception& e)
{
    std::string text = toUtf8(e.Message);
    // The office's messages may carry the source position after a newline.
    if (const size_t cut = text.find('\n'); cut != std::string::npos)
        text.erase(cut);
    // An empty message, or one that began with a newline, gets this generic text.
    if (text.empty())
        text = "LibreOffice Writer could not carry out the request.";
    return Failure{kErrorOfficeCall, text};
}

} // namespace zarn::office::uno
