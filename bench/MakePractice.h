#pragma once

// A made practice for a benchmark to run over.

#include <cstdio>

#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include "tools/make-practice/PracticeMaker.h"

namespace zarn::bench {

// Makes a practice of `size` at `path`; false (said on stdout) when it could not.
inline bool makePractice(QString& path, const PracticeSize& size)
{
    PracticeMaker maker(size);
    maker.setToday(PracticeMaker::fixedToday());
    if (Status s = maker.build(path); !s) {
        std::printf("make-practice failed: %s\n", qPrintable(s.message));
        return false;
    }
    return true;
}

// The data file named as the first argument, or else a standard practice made
// in `made`; empty when it could not be made.
inline QString practiceFile(int argc, char** argv, const QTemporaryDir& made)
{
    if (argc > 1)
        return QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QString path = made.filePath(QStringLiteral("Bench.ZRN"));
    std::printf("making a standard practice...\n");
    return makePractice(path, PracticeSize::standard()) ? path : QString();
}

} // namespace zarn::bench
