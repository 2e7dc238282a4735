#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "platform/Status.h"

namespace zarn {

class DocumentGeneratorClass;
class ThreadContext;

// Fills a PDF form data template (".xfdt", XFDF with field tokens) for one
// record and writes the form data file a PDF reader merges with its form
// (".xfdf"). The template is read whole as bytes and never written; values
// are XML-escaped, every other byte of the template is kept.

// The merge of a template's text; Failed when it could not be merged (the
// user has been told).
using FormMerge = std::function<Level(QString& text)>;

// Reads the template, merges it and writes it to `output`, creating its
// folder. Done when written; every failure has been shown.
Level writeFormData(const QString& templatePath, const QString& output, const FormMerge& merge);

// Where the form data of a template goes for a record: the documents' naming
// rule (the record's folder, a name built from the template's, under the
// documents folder). Empty when there is none (the user has been told).
QString formDataFileName(ThreadContext& ctx, const QString& templatePath, const QString& context, int32_t id);

// GenerateForm: the form data of a template for a record, merged through the
// generator; documentFile receives the written file's name.
Level GenerateForm(ThreadContext& ctx, DocumentGeneratorClass& gen, const QString& templatePath, const QString& context,
                   int32_t id, QString& documentFile);

} // namespace zarn
