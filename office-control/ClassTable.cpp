/*
 * Declares the classes a host can create, their members and parameters, and finds a class by class
 * id or prog id without regard to case. The Word table is assembled from small Param builders, the
 * Writer table is a copy of it with a few parameter types and failure modes changed, and the
 * Outlook table comes from outlookMembers. classTable builds the three lists once as function
 * statics, so the member pointers in each ClassEntry stay valid for the life of the program; each
 * entry also carries the factory for its control.
 */
#include "office-control/ClassTable.h"

#include <strings.h>

#include <string_view>

#include "office-control/outlook/OutlookControl.h"
#include "office-control/word/WordControl.h"

namespace zarn::office {

namespace {

// The default of an optional Boolean parameter that starts out true; Control's conversion also
// writes -1 for true.
constexpr int32_t kTrue = -1;

// The other fields keep Param's defaults: not optional, number 0, empty text.
Param required(const char* name, Type type)
{
    return Param{name, type};
}

// For numeric and Boolean parameters; the text default stays empty.
Param optional(const char* name, Type type, int32_t number)
{
    return Param{name, type, true, number, ""};
}

Param optionalText(const char* name, const char* text)
{
    return Param{name, Type::String, true, 0, text};
}

// The optional find settings that Search, Replace and ReplaceHeaderFooter share.
std::vector<Param> findOptions(bool beginAtTop)
{
    // Arguments match parameters by position, so this order is the order a host passes them in;
    // only BeginAtTop differs, true for the replace members and false for Search.
    return {optional("WrapAction", Type::Byte, 1),
            optional("SearchForward", Type::Boolean, kTrue),
            optional("BeginAtTop", Type::Boolean, beginAtTop ? kTrue : 0),
            optional("MatchCase", Type::Boolean, 0),
            optional("MatchWholeWord", Type::Boolean, 0),
            optional("MatchWildcards", Type::Boolean, 0),
            optional("MatchSoundsLike", Type::Boolean, 0),
            optional("MatchAllWordForms", Type::Boolean, 0)};
}

// Takes the first list by value and returns it with the second appended, leaving the caller's
// lists untouched.
std::vector<Param> join(std::vector<Param> a, const std::vector<Param>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Member> wordMembers()
{
    const auto S = Type::String, L = Type::Long, I = Type::Integer, B = Type::Boolean, Y = Type::Byte,
               V = Type::Variant;
    const auto lab = OnError::Label, silent = OnError::Silent, none = OnError::None;
    // The replace list is SearchString, ReplaceString, the eight find options and ReplaceOption,
    // 11 in all; the header/footer list puts Section, IsHeader and HeaderFooterType in front of
    // it, 14 in all.
    std::vector<Param> replaceParams =
        join({required("SearchString", S), required("ReplaceString", S)}, findOptions(true));
    replaceParams.push_back(optional("ReplaceOption", Y, 1));
    std::vector<Param> hfReplaceParams =
        join({required("Section", L), required("IsHeader", B), required("HeaderFooterType", Y)}, replaceParams);
    const std::vector<Param> cursorParams = {required("Units", I), optional("Unit", I, 1), optional("Selecting", V, 0)};
    // Each row reads name, dispatch id, result type, parameters, failure mode and label. A label
    // is put straight in front of the failure's description, so most end in a space or a colon;
    // the Silent and None rows carry none. Rows need not be in dispatch-id order, because Control
    // sorts them.
    return {
        {"Start", 0x68030013, Y, {optional("Template", B, 0)}, silent},
        {"SetVisible", 0x68030012, Y, {required("IsVisible", B)}, lab, "SetVisible"},
        {"SetActive", 0x68030011, Y, {required("IsActive", B)}, lab, "Set Active "},
        {"OpenDoc", 0x68030010, Y, {required("Doc", S)}, lab, "OpenDoc "},
        {"CreateDoc", 0x6803000F, Y, {optionalText("Doc", "")}, lab, "Create Doc "},
        {"SendText", 0x6803000E, Y, {required("Text", S)}, lab, "SendText "},
        {"ReadText", 0x6803000D, S, {required("StartPos", L), required("EndPos", L)}, lab, "ReadText : "},
        {"SetScreenUpdating", 0x6803000C, Y, {required("Update", B)}, lab, "Set Screen Updating "},
        {"Search", 0x6803000B, Y, join({required("SearchString", S)}, findOptions(false)), lab, "Search "},
        {"InTable", 0x6803000A, Y, {}, lab, "InTable "},
        {"SelectRow", 0x60030015, V, {}, lab, "Select Row "},
        {"Replace", 0x68030009, Y, replaceParams, silent},
        {"NumberOfSections", 0x68030008, L, {}, none},
        {"ReadHeaderFooterText",
         0x68030007,
         S,
         {required("Section", L), required("IsHeader", B), required("HeaderFooterType", Y), required("StartPos", L),
          required("EndPos", L)},
         lab,
         "Read h/f : "},
        {"SetHeaderFooter",
         0x68030006,
         Y,
         {required("SourceTemplate", S), required("DestTemplate", S), required("ApplyHeader", B),
          required("ApplyFooter", B), required("ApplyFont", B)},
         lab,
         "Set Header/Footer "},
        {"ReplaceHeaderFooter", 0x68030005, Y, hfReplaceParams, lab, "Replace Header/Footer "},
        {"CellCount", 0x68030004, L, {}, lab, "CellCount "},
        {"CellText", 0x68030003, S, {required("CellId", L)}, lab, "CellText "},
        {"Cut", 0x60030016, V, {}, silent},
        {"SelectParagraph", 0x60030017, V, {}, lab, "Select Paragraph "},
        {"SelectionText", 0x68030002, S, {}, lab, "SelectionText "},
        {"Paste", 0x60030018, V, {}, lab, "Paste "},
        {"CursorLeft", 0x60030019, V, cursorParams, lab, "Cursor Left "},
        {"CursorRight", 0x6003001A, V, cursorParams, lab, "Cursor Right "},
        {"CursorStartOfParagraph", 0x6003001B, V, {}, lab, "CursorStartOfParagraph"},
        {"CursorStartOfCell", 0x6003001C, V, {}, lab, "CursorStartOfCell"},
        {"CursorEndOfCell", 0x6003001D, V, {}, lab, "CursorEndOfCell"},
        {"CursorEndOfParagraph", 0x6003001E, V, {}, lab, "CursorEndOfParagraph"},
        {"Move", 0x6003001F, V, {required("Unit", I), required("Units", I)}, lab, "Move :"},
        {"FinaliseDoc", 0x60030020, V, {}, lab, "Finalise "},
        {"SaveDoc", 0x60030021, V, {optionalText("Docname", "")}, lab, "Save Doc : "},
        {"SaveDocAsPDF", 0x60030022, B, {}, lab, "Unable to print pdf : "},
        {"CloseDoc", 0x60030023, V, {optional("SaveOption", I, 0)}, lab, "Close Doc "},
        {"StopWord", 0x60030024, V, {optional("Force", B, 0)}, none},
        {"PrintDoc", 0x60030025, V, {required("Copies", I), optional("Background", B, 0)}, lab, "Print Doc "},
        {"IsPrinting", 0x60030026, I, {}, none},
        {"GetDefaultPaths", 0x60030027, S, {required("PathId", I)}, lab, "GetDefaultPaths "},
        {"GotoLine", 0x60030028, B, {required("LineNo", I)}, silent},
        {"PasteRows", 0x60030029, V, {required("Count", L)}, lab, "Paste "},
        {"FillRows", 0x6003002A, V, {required("Rows", S)}, lab, "Fill Rows "},
        {"OfficeRunning", 0x6003002B, B, {}, none},
        {"ReadAllText", 0x6003002C, S, {}, lab, "ReadText : "},
        {"ApplyTokens",
         0x6003002D,
         S,
         {required("Section", L), required("IsHeader", B), required("HeaderFooterType", Y), required("Steps", S)},
         lab,
         "Apply Tokens "},
        {"RowTexts", 0x6003002E, S, {}, lab, "RowTexts "},
        {"TakeRow", 0x6003002F, S, {required("Token", S)}, lab, "Take Row "},
        {"DocReadOnly", 0x60030030, B, {}, lab, "DocReadOnly "},
        {"GetLastErrorNumber", 0x68030001, L, {}, none},
        {"GetLastErrorDescription", 0x68030000, S, {}, none},
    };
}

// The Writer control has the Word control's members; its header and footer
// flags are Bytes, its view members cannot fail and its close is silent.
std::vector<Member> writerMembers()
{
    // Indices 2 to 4 of SetHeaderFooter are ApplyHeader, ApplyFooter and ApplyFont in wordMembers'
    // order, so reordering that list changes which parameters become Bytes.
    std::vector<Member> members = wordMembers();
    for (Member& m : members) {
        // The names are C strings, so they are compared as string views; == on the pointers would
        // compare addresses.
        const std::string_view name = m.name;
        if (name == "SetHeaderFooter") {
            for (size_t i = 2; i < 5; ++i)
                m.params[i].type = Type::Byte;
        } else if (name == "SetVisible" || name == "SetActive" || name == "SetScreenUpdating" || name == "CloseDoc") {
            m.onError = OnError::Silent;
        }
    }
    return members;
}

Control* makeWord(const ClassEntry& entry)
{
    return new WordControl(entry, WordControl::Flavour::Word);
}

Control* makeWriter(const ClassEntry& entry)
{
    return new WordControl(entry, WordControl::Flavour::Writer);
}

Control* makeOutlook(const ClassEntry& entry)
{
    return new outlook::OutlookControl(entry);
}

} // namespace

const std::vector<ClassEntry>& classTable()
{
    // Function statics are built once, on the first call, in this order; the table keeps pointers
    // to the three member lists, which live as long as it does.
    static const std::vector<Member> word = wordMembers();
    static const std::vector<Member> writer = writerMembers();
    static const std::vector<Member> outlook = outlook::outlookMembers();
    static const std::vector<ClassEntry> table = {
        {"{91501df4-02b3-43be-b031-102b8664392b}", "ZarnOffice50.ZarnWord", "ZarnWord", &word, &makeWord},
        {"{07587365-3210-47bd-b773-1b591f6a85ae}", "ZarnOffice50.OpenWriter", "OpenWriter", &writer, &makeWriter},
        {"{5c0d2b7e-8f43-4a61-9d2e-3b7f1e6a4c90}", "ZarnOffice50.ZarnOutlook", "ZarnOutlook", &outlook, &makeOutlook},
    };
    return table;
}

namespace {

// The pointer to member picks the string field to compare, so one loop serves both lookups; a null
// value finds nothing, and the first entry that matches without regard to case wins.
const ClassEntry* findBy(const char* ClassEntry::*field, const char* value)
{
    if (!value)
        return nullptr;
    for (const ClassEntry& e : classTable())
        if (strcasecmp(e.*field, value) == 0)
            return &e;
    return nullptr;
}

} // namespace

const ClassEntry* findClassId(const char* classId)
{
    return findBy(&ClassEntry::classId, classId);
}

const ClassEntry* findProgId(const char* progId)
{
    return findBy(&ClassEntry::progId, progId);
}

} // namespace zarn::office
