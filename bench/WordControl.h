#pragma once

// The office's word-processing control the document benchmarks drive.

#include <cstdio>
#include <memory>

#include <QString>

#include "platform/automation/Automation.h"

namespace zarn::bench {

// The control, started; nullptr (said on stdout) when it would not start.
inline std::unique_ptr<automation::Object> startWordControl()
{
    QString why;
    auto word = automation::Object::create(QStringLiteral("ZarnOffice50.ZarnWord"), &why);
    if (!word || word->call(QStringLiteral("Start")).text() != u"1") {
        std::printf("the Word control did not start: %s\n", qPrintable(why));
        return nullptr;
    }
    return word;
}

} // namespace zarn::bench
