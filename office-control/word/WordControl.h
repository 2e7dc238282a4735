#pragma once

#include <memory>

#include "office-control/Control.h"

// The word-processor controls: ZarnWord and OpenWriter, both driving
// LibreOffice Writer in a private office. They share the same members;
// the Writer flavour keeps its own differences (its view members do nothing,
// it reads the whole text, finds from the top, closes silently and keeps its
// references after a close or a quit).

namespace zarn::office {

class Document;
class Office;

class WordControl final : public Control {
public:
    enum class Flavour { Word, Writer };

    WordControl(const ClassEntry& entry, Flavour flavour);
    // Releases the office and the document without closing either.
    ~WordControl() override;

protected:
    Answer run(const Member& member, const Args& args) override;
    Failure failureOf(std::exception_ptr e) const override;
    std::string messageFor(const Member& member, const Args& args, const Failure& f) const override;

private:
    Office& office();
    Document& document();
    // The office of the open document (failing once the document is lost),
    // or without one, the office started when it is not running.
    Office& officeOfDocument();
    Answer start(bool privateOffice);
    Answer setVisible(bool visible);
    Answer readText(int32_t from, int32_t to);
    Answer search(const Args& a);
    Answer replace(const Args& a);
    Answer setHeaderFooter(const Args& a);
    Answer replaceHeaderFooter(const Args& a);
    Answer applyTokens(const Args& a);
    Answer takeRow(const Args& a);
    Answer saveAsPdf();
    Answer closeDocument(int option);
    Answer stop(bool force);
    Answer print(int copies);
    Answer defaultPath(int id);

    Flavour m_flavour;
    std::shared_ptr<Office> m_office;
    std::unique_ptr<Document> m_document;
    bool m_lost = false; // the document went with its office, and none has been opened since
};

} // namespace zarn::office
