#pragma once

#include <vector>

#include <QRectF>
#include <QString>

namespace zarn::test {

// One word of a PDF as poppler finds it, with its box in thousandths of an
// inch from the top left corner of its page.
struct PdfWord {
    int page = 0; // from 0
    QString text;
    QRectF box;
};

// The words of every page of a PDF, read with `pdftotext -bbox-layout`; a
// failed expectation and nothing when it cannot be read.
std::vector<PdfWord> pdfWords(const QString& pdfPath);

} // namespace zarn::test
