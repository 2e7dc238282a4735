/*
 * Writes a laid-out report as one HTML file. documentStart emits a style sheet that sizes each
 * page from the page setup, pageHtml turns each item the page model returns into an absolutely
 * placed div or svg, and documentEnd closes the document. Positions in thousandths of an inch
 * become inches. write streams the three parts in order through a QSaveFile, so the file at path
 * is replaced only when commit succeeds.
 */
#include "framework/report/HtmlReportWriter.h"

#include <cmath>

#include <QSaveFile>

#include "framework/report/PageModel.h"
#include "framework/report/ReportMetrics.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

// mils are thousandths of an inch, always given with three decimals: 7270 becomes "7.270in".
QString inches(double mils)
{
    return QString::number(mils / 1000.0, 'f', 3) + QStringLiteral("in");
}

// A face name goes into a style attribute: keep only what a font name needs,
// so that a name from the settings cannot close the attribute or the rule.
QString safeFace(const QString& face)
{
    QString out;
    for (QChar c : face)
        if (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_'))
            out += c;
    return out.isEmpty() ? QStringLiteral("sans-serif") : QStringLiteral("'%1',sans-serif").arg(out);
}

QString textAlign(Align align)
{
    switch (align) {
    case Align::Centre: return QStringLiteral("center");
    case Align::Right:
    case Align::Decimal: return QStringLiteral("right");
    case Align::Left: break;
    }
    return QStringLiteral("left");
}

// A single-line text gets class t, which does not wrap and may run past its box. A wrapped text
// gets class w and a fixed height, which hides lines beyond it. The style and the text are both
// HTML-escaped.
QString textDiv(const ReportItem& item)
{
    QString style = QStringLiteral("left:%1;top:%2;width:%3;")
                        .arg(inches(item.rect.left()), inches(item.rect.top()), inches(item.rect.width()));
    if (item.wrap)
        style += QStringLiteral("height:%1;").arg(inches(item.rect.height()));
    style += QStringLiteral("font-family:%1;font-size:%2pt;color:%3;text-align:%4;")
                 .arg(safeFace(item.font.face), QString::number(item.font.size, 'f', 2), item.colour.name(),
                      textAlign(item.align));
    if (item.font.bold)
        style += QStringLiteral("font-weight:bold;");
    if (item.font.italic)
        style += QStringLiteral("font-style:italic;");
    if (item.font.underline)
        style += QStringLiteral("text-decoration:underline;");
    return QStringLiteral("<div class=\"%1\" style=\"%2\">%3</div>\n")
        .arg(item.wrap ? QStringLiteral("w") : QStringLiteral("t"), style.toHtmlEscaped(), item.text.toHtmlEscaped());
}

QString lineDiv(const ReportItem& item)
{
    const QPointF a = item.rect.topLeft();
    const QPointF b = item.rect.bottomRight();
    const double pen = std::max(item.penWidth, 1.0);
    const QString colour = item.colour.name();
    // Ends less than half a mil apart vertically make a horizontal rule drawn as a top border,
    // raised by half the pen so it is centred on the line: pen 10 at y 2000 puts its top at 1995,
    // that is "1.995in".
    if (std::abs(a.y() - b.y()) < 0.5)
        return QStringLiteral("<div class=\"l\" style=\"left:%1;top:%2;width:%3;border-top:%4 solid %5;\"></div>\n")
            .arg(inches(std::min(a.x(), b.x())), inches(a.y() - pen / 2), inches(std::abs(b.x() - a.x())), inches(pen),
                 colour);
    // Likewise a line with almost equal x is a left border, moved left by half the pen.
    if (std::abs(a.x() - b.x()) < 0.5)
        return QStringLiteral("<div class=\"l\" style=\"left:%1;top:%2;height:%3;border-left:%4 solid %5;\"></div>\n")
            .arg(inches(a.x() - pen / 2), inches(std::min(a.y(), b.y())), inches(std::abs(b.y() - a.y())), inches(pen),
                 colour);
    // Any other slope becomes an SVG over the normalized box, with its viewBox in mils, so each
    // end is given from the box's top left. A line from (1000,2000) to (0,3000) gives box 0..1000
    // by 2000..3000 and is drawn from (1000,0) to (0,1000).
    const QRectF box = item.rect.normalized();
    return QStringLiteral(
               "<svg class=\"l\" style=\"left:%1;top:%2;width:%3;height:%4;\" viewBox=\"0 0 %5 %6\">"
               "<line x1=\"%7\" y1=\"%8\" x2=\"%9\" y2=\"%10\" stroke=\"%11\" stroke-width=\"%12\"/></svg>\n")
        .arg(inches(box.left()), inches(box.top()), inches(box.width()), inches(box.height()))
        .arg(box.width())
        .arg(box.height())
        .arg(a.x() - box.left())
        .arg(a.y() - box.top())
        .arg(b.x() - box.left())
        .arg(b.y() - box.top())
        .arg(colour)
        .arg(pen);
}

QString boxDiv(const ReportItem& item)
{
    QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                        .arg(inches(item.rect.left()), inches(item.rect.top()), inches(item.rect.width()),
                             inches(item.rect.height()));
    // An invalid fill means no background, and pen width 0 means no border.
    if (item.fill.isValid())
        style += QStringLiteral("background:%1;").arg(item.fill.name());
    if (item.penWidth > 0)
        style += QStringLiteral("border:%1 solid %2;").arg(inches(item.penWidth), item.colour.name());
    return QStringLiteral("<div class=\"b\" style=\"%1\"></div>\n").arg(style);
}

} // namespace

QString HtmlReportWriter::documentStart(const PageModel& model)
{
    const QSizeF size = model.setup().pageSize();
    return QStringLiteral(
               "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n<style>\n"
               "body{margin:0;background:#808080;}\n"
               ".page{position:relative;overflow:hidden;background:#fff;margin:0.25in auto;width:%2;height:%3;"
               "page-break-after:always;}\n"
               ".page>*{position:absolute;margin:0;box-sizing:border-box;}\n"
               ".t{white-space:pre;overflow:visible;}\n"
               ".w{white-space:pre-wrap;overflow:hidden;}\n"
               "@media print{body{background:none;}.page{margin:0;}}\n"
               "</style>\n</head>\n<body>\n")
        .arg(model.title().toHtmlEscaped(), inches(size.width()), inches(size.height()));
}

QString HtmlReportWriter::documentEnd()
{
    return QStringLiteral("</body>\n</html>\n");
}

QString HtmlReportWriter::pageHtml(const PageModel& model, int page)
{
    // Element ids count pages from 1, while page counts from 0.
    QString out = QStringLiteral("<div class=\"page\" id=\"page-%1\">\n").arg(page + 1);
    ReportMetrics metrics;
    for (const ReportItem& item : model.itemsOf(page, metrics)) {
        switch (item.kind) {
        case ReportItem::Kind::Text:
            // An empty text, such as one that fitText cleared for lying off the page, produces no
            // element.
            if (!item.text.isEmpty())
                out += textDiv(item);
            break;
        case ReportItem::Kind::Line: out += lineDiv(item); break;
        case ReportItem::Kind::Box: out += boxDiv(item); break;
        }
    }
    out += QStringLiteral("</div>\n");
    return out;
}

Status HtmlReportWriter::write(const PageModel& model, const QString& path) const
{
    QSaveFile file(path);
    // why carries openUserFile's reason into the failure message.
    if (QString why; !openUserFile(file, QIODevice::WriteOnly, &why))
        return failed(QStringLiteral("creating the file"), path, why);

    auto put = [&file](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        // A write that puts down fewer bytes than given counts as a failure.
        return file.write(bytes) == bytes.size();
    };
    if (!put(documentStart(model)))
        return failed(QStringLiteral("writing the heading"), path, file.errorString());
    for (int page = 0; page < model.pageCount(); ++page)
        if (!put(pageHtml(model, page)))
            return failed(QStringLiteral("writing page %1").arg(page + 1), path, file.errorString());
    if (!put(documentEnd()))
        return failed(QStringLiteral("writing the end"), path, file.errorString());
    // Only commit replaces the file at path. Each early return drops the QSaveFile uncommitted and
    // leaves any existing file as it was.
    if (!file.commit())
        return failed(QStringLiteral("saving the file"), path, file.errorString());
    return Status::ok();
}

} // namespace zarn
