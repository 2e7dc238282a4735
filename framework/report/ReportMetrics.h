#pragma once

#include <array>
#include <memory>
#include <vector>

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QString>

#include "framework/report/ReportItem.h"

namespace zarn {

// Measures report texts in thousandths of an inch, the same on every machine
// whatever the screen: fonts are measured on a device of 1000 dots per inch.
// Needs a QGuiApplication (the font database).
class ReportMetrics {
public:
    ReportMetrics();

    double width(const ReportFont& font, const QString& text);
    double lineHeight(const ReportFont& font);
    // Height of the text broken into lines at word boundaries within width.
    double wrappedHeight(const ReportFont& font, const QString& text, double width);
    // The text cut to fit width, ending with "…"; empty when not even that fits.
    QString elided(const ReportFont& font, const QString& text, double width);

    // The font at its own point size, for a device of ordinary resolution.
    static QFont toQFont(const ReportFont& font);

private:
    // A font's advance of each printable ASCII character and the height of one
    // line of them, measured once.
    struct Plain {
        std::array<double, 95> advance{};
        double oneLine = 0;
    };
    const QFontMetricsF& metrics(const ReportFont& font);
    const Plain& plain(const ReportFont& font);

    // Heights of texts laid out at one font and width: a report repeats a
    // wrapped text (a matter with its client's details) on many lines.
    struct Wrapped {
        ReportFont font;
        double width = 0;
        QHash<QString, double> heights;
    };

    QImage m_device;
    std::vector<std::pair<ReportFont, std::unique_ptr<QFontMetricsF>>> m_cache;
    std::vector<std::pair<ReportFont, std::unique_ptr<Plain>>> m_plain;
    std::vector<Wrapped> m_wrapped;
};

} // namespace zarn
