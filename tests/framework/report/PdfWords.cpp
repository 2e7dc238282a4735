/*
 * Reads every word of a PDF with its page and box by running pdftotext in bbox-layout mode and
 * scanning its XHTML. One regular expression matches page openings and word elements in document
 * order; each page opening moves the page counter on, and each word takes the current page, its
 * unescaped text and its corners converted from points to thousandths of an inch. A failed or
 * timed out run adds a test failure and yields no words.
 */
#include "tests/framework/report/PdfWords.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

namespace zarn::test {

namespace {

// 1000 thousandths per inch over 72 points per inch: 36 points become 500.
constexpr double kMilsPerPoint = 1000.0 / 72.0;

QString unescaped(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // The ampersand goes last, so "&amp;lt;" becomes "&lt;" and is not turned into "<" as well.
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

} // namespace

std::vector<PdfWord> pdfWords(const QString& pdfPath)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), pdfPath, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext -bbox-layout failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    const QString xhtml = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression token(QStringLiteral(
        "<page\\b|<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">(.*?)</word>"));
    std::vector<PdfWord> words;
    // Starts at -1 so the first page opening makes it 0.
    int page = -1;
    for (auto it = token.globalMatch(xhtml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        const auto at = [&m](int n) { return m.captured(n).toDouble() * kMilsPerPoint; };
        words.push_back({page, unescaped(m.captured(5)), QRectF(QPointF(at(1), at(2)), QPointF(at(3), at(4)))});
    }
    return words;
}

} // namespace zarn::test
