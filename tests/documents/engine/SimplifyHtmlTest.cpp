#include <vector>

#include <gtest/gtest.h>

#include "documents/engine/LetterGeneratorClass.h"

using namespace zarn;

TEST(SimplifyHtml, GivesThePlainTextOfAnHtmlBody)
{
    struct Case {
        QString html;
        QString plain;
    };
    const std::vector<Case> cases = {
        {"first<br>second", "first\r\nsecond"},
        {"first<BR />second", "first\r\nsecond"},
        {"<p>one</p><p>two</p>", "\r\n\r\none\r\n\r\ntwo"},
        {"<p class=\"x\">one</p>", "\r\n\r\none"},
        {"Dear &lt;i:m-mat&gt;", "Dear <i:m-mat>"},
        {"&LT;e:m-ref&Gt;", "<e:m-ref>"},
        {"word <b>bold</b> word", "wordbold word"}, // a blank before a recognised tag is lost
        {"line\r\nbreak", "linebreak"},             // line ends outside tags are dropped
        {"<o:p>x</o:p>", "<o:p>x</o:p>"},           // a prefixed name is not recognised
        {"a<br/>b", "a<br/>b"},                     // nor a name followed by "/"
        {"a &amp; b&nbsp;c", "a &amp; b&nbsp;c"},   // other entities stay
        {"<html><head><title>T</title></head><body><table><tr><td>a</td><td>b</td></tr></table></body></html>", "Tab"},
        {"<ul><li>one</li><li>two</li></ul><font face=\"Arial\">x</font>", "onetwox"},
        {"<div>open <unknown", "open <unknown"}, // a tag never closed stays as text
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        EXPECT_EQ(LetterGeneratorClass::SimplifyHtml(c.html, 1), c.plain);
    }
}
