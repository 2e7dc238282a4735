/*
 * Tests the office-control library as the program sees it: creating controls by name, the rules a
 * call must pass before a member runs, and what members answer before any office is started. The
 * later tests reach the library's exported entry points directly through Exports. These cover
 * unloading, class factories, ownership of returned text and registration. Each test first calls
 * TestOffice::get(), so the library is already loaded when Exports looks it up.
 */
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "office-control/include/zarnoffice.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TestOffice.h"

using namespace zarn;
using namespace zarn::automation;
using zarn::test::TestOffice;

namespace {

// The library the program loads, opened again for its exports (the same
// handle, so nothing is loaded twice).
struct Exports {
    // RTLD_NOLOAD returns a handle only if the library is already loaded, and null otherwise;
    // every dlsym result is then null too. That is why the tests check the members before using
    // them.
    void* handle = dlopen(libraryPath().toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    decltype(&DllCanUnloadNow) canUnload =
        reinterpret_cast<decltype(&DllCanUnloadNow)>(dlsym(handle, "DllCanUnloadNow"));
    decltype(&DllRegisterServer) registerServer =
        reinterpret_cast<decltype(&DllRegisterServer)>(dlsym(handle, "DllRegisterServer"));
    decltype(&DllUnregisterServer) unregisterServer =
        reinterpret_cast<decltype(&DllUnregisterServer)>(dlsym(handle, "DllUnregisterServer"));
    decltype(&DllGetClassObject) classObject =
        reinterpret_cast<decltype(&DllGetClassObject)>(dlsym(handle, "DllGetClassObject"));
    decltype(&ZarnOfficeClassId) classId =
        reinterpret_cast<decltype(&ZarnOfficeClassId)>(dlsym(handle, "ZarnOfficeClassId"));
    ~Exports()
    {
        // dlclose only drops the extra reference taken above, so the program's own copy stays
        // loaded.
        if (handle)
            dlclose(handle);
    }
};

} // namespace

// Controls are created from the library in the program folder, with no registration file present.
TEST(OfficeLibrary, ProgramCreatesBothControlsFromItsOwnFolderWithoutRegistration)
{
    TestOffice::get();
    EXPECT_EQ(libraryPath(), paths::programFolder() + "libzarnoffice.so");
    EXPECT_TRUE(QFileInfo::exists(libraryPath()));
    EXPECT_FALSE(QFileInfo::exists(paths::configFolder() + "ZarnOffice.ini"));
    // The lower-case entry checks that names are matched regardless of letter case.
    for (const char* progId : {"ZarnOffice50.ZarnWord", "ZarnOffice50.OpenWriter", "zarnoffice50.zarnword"}) {
        SCOPED_TRACE(progId);
        QString why;
        std::unique_ptr<Object> control = Object::create(progId, &why);
        ASSERT_TRUE(control) << why.toStdString();
        // A new control holds no office yet: its constant members answer.
        EXPECT_EQ(control->call("GetLastErrorNumber").text(), "0");
    }
    QString why;
    // An unknown name creates nothing, and the reason names what was asked for.
    EXPECT_FALSE(Object::create("ZarnOffice50.Nothing", &why));
    EXPECT_TRUE(why.contains("ZarnOffice50.Nothing"));
}

TEST(OfficeLibrary, CallConvention)
{
    TestOffice& office = TestOffice::get();
    std::unique_ptr<Object> writer = office.make("ZarnOffice50.OpenWriter");
    ASSERT_TRUE(writer);
    // Messages are cleared here so the final check sees only what the refused calls below might
    // have said.
    office.clear();
    struct Case {
        const char* member;
        QList<Value> args;
        CallStatus status;
        const char* answer;
    };
    // Each case gives the member, its arguments, the expected status and the expected answer text,
    // which is empty whenever the call is refused.
    const Case cases[] = {
        // Names in any letter case; unknown names fail and change nothing.
        {"setvisible", {Value::boolean(true)}, CallStatus::Ok, "1"},
        {"SETVISIBLE", {Value("True")}, CallStatus::Ok, "1"},
        {"GetCount", {}, CallStatus::UnknownName, ""},
        {"SetEmailProperty", {Value("Subject"), Value("x")}, CallStatus::UnknownName, ""},
        // Arguments: too many, a required one left out, conversions refused.
        {"SetVisible", {Value::boolean(true), Value::boolean(true)}, CallStatus::BadArgumentCount, ""},
        {"SetVisible", {}, CallStatus::ArgumentMissing, ""},
        {"SetVisible", {Value()}, CallStatus::ArgumentMissing, ""},
        {"SetVisible", {Value("maybe")}, CallStatus::TypeMismatch, ""},
        {"SetVisible", {Value("0")}, CallStatus::Ok, "1"},
        {"SetVisible", {Value::longValue(7)}, CallStatus::Ok, "1"},
        {"ReadHeaderFooterText",
         {Value::longValue(1), Value::boolean(true), Value::longValue(256), Value::longValue(0), Value::longValue(0)},
         CallStatus::Overflow,
         ""},
        {"ReadHeaderFooterText",
         {Value::longValue(1), Value::boolean(true), Value::boolean(true), Value::longValue(0), Value::longValue(0)},
         CallStatus::Overflow,
         ""},
        {"ReadHeaderFooterText",
         {Value("one"), Value::boolean(true), Value::byte(1), Value::longValue(0), Value::longValue(0)},
         CallStatus::TypeMismatch,
         ""},
        {"CursorLeft", {Value::longValue(40000)}, CallStatus::Overflow, ""},
        {"GetLastErrorDescription", {}, CallStatus::Ok, ""},
    };
    // SCOPED_TRACE labels any failing expectation with the member name, since the same member
    // appears in several cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const CallResult r = writer->call(c.member, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.text(), QString(c.answer));
    }
    // A refused call never ran the member: nothing was said.
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
}

// Before any office starts, a labelled member does not fail the call. It reports through the
// message handler and returns a value that marks the failure.
TEST(OfficeLibrary, FailuresBeforeStartAnswerTheFailureValue)
{
    TestOffice& office = TestOffice::get();
    std::unique_ptr<Object> word = office.make();
    office.clear();
    // A labelled member says what went wrong and answers 0, empty or nothing.
    CallResult r = word->call("SendText", {Value("x")});
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.text(), "0");
    r = word->call("SelectRow");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.value.type(), Value::Type::Empty);
    EXPECT_EQ(word->call("CellText", {Value::longValue(1)}).value.type(), Value::Type::String);
    // A message begins with the member's label, which can differ from its name: SelectRow is
    // labelled "Select Row".
    EXPECT_EQ(office.messages(), QStringList({"SendText LibreOffice Writer has not been started.",
                                              "Select Row LibreOffice Writer has not been started.",
                                              "CellText LibreOffice Writer has not been started."}));
    // Silent members say nothing; the few that trap nothing fail the call.
    office.clear();
    // Replace and GotoLine answer "0" silently. NumberOfSections fails the whole call and carries
    // the error text and a non-zero number.
    EXPECT_EQ(word->call("Replace", {Value("a"), Value("b")}).text(), "0");
    EXPECT_EQ(word->call("GotoLine", {Value::integer(1)}).text(), "0");
    r = word->call("NumberOfSections");
    EXPECT_EQ(r.status, CallStatus::Failed);
    EXPECT_EQ(r.errorText, "LibreOffice Writer has not been started.");
    EXPECT_NE(r.errorNumber, 0);
    // The failed call does not change what GetLastErrorNumber reports afterwards.
    EXPECT_EQ(word->call("GetLastErrorNumber").text(), "0");
    EXPECT_TRUE(office.messages().isEmpty());
}

// Once the host's handler is removed, a message goes to the prompt instead, with the title "Word
// Processor".
TEST(OfficeLibrary, MessagesReachThePromptUnlessTheHostRoutesThem)
{
    TestOffice& office = TestOffice::get();
    std::unique_ptr<Object> word = office.make();
    setMessageHandler(nullptr);
    word->call("SetActive", {Value::boolean(true)});
    office.record();
    ASSERT_EQ(test::prompts().messages().size(), 1u);
    EXPECT_EQ(test::prompts().messages()[0].title, "Word Processor");
    EXPECT_EQ(test::prompts().messages()[0].text, "Set Active LibreOffice Writer has not been started.");
}

// DllCanUnloadNow answers ZARN_S_FALSE while a control is alive or the factory is locked, and
// ZARN_S_OK otherwise.
TEST(OfficeLibrary, UnloadsOnlyWhenNoControlIsAlive)
{
    TestOffice::get();
    Exports lib;
    ASSERT_TRUE(lib.handle && lib.canUnload && lib.classObject);
    {
        std::unique_ptr<Object> word = Object::create("ZarnOffice50.ZarnWord");
        EXPECT_EQ(lib.canUnload(), ZARN_S_FALSE);
        // unloadUnused also refuses while the control in this block is still held.
        EXPECT_FALSE(unloadUnused());
    }
    EXPECT_EQ(lib.canUnload(), ZARN_S_OK);
    ZarnClassFactory* factory = nullptr;
    EXPECT_EQ(lib.classObject("{00000000-0000-0000-0000-000000000000}", &factory), ZARN_E_CLASSNOTAVAILABLE);
    // This class id is accepted and yields a factory.
    EXPECT_EQ(lib.classObject("{91501df4-02b3-43be-b031-102b8664392b}", &factory), ZARN_S_OK);
    ASSERT_TRUE(factory);
    // LockServer(1) and LockServer(0) are paired here, so the library can be unloaded again once
    // the test ends.
    factory->vtbl->LockServer(factory, 1);
    EXPECT_EQ(lib.canUnload(), ZARN_S_FALSE);
    factory->vtbl->LockServer(factory, 0);
    EXPECT_EQ(lib.canUnload(), ZARN_S_OK);
}

// Text a member returns belongs to the host until the host passes it to Clear, and two answers
// never share a buffer.
TEST(OfficeLibrary, ATextAnswerStaysTheHostsUntilItClearsIt)
{
    TestOffice::get();
    // Messages are swallowed during this test, and the previous handler is restored at the end.
    const auto before = exchangeMessageHandler([](const QString&) {});
    Exports lib;
    ASSERT_TRUE(lib.handle && lib.classObject && lib.classId);
    ZarnClassFactory* factory = nullptr;
    // classId turns the program name into the class id that DllGetClassObject expects.
    ASSERT_EQ(lib.classObject(lib.classId("ZarnOffice50.ZarnOutlook"), &factory), ZARN_S_OK);
    ZarnDispatch* store = nullptr;
    ASSERT_EQ(factory->vtbl->CreateInstance(factory, &store), ZARN_S_OK);
    // Releasing the factory right away leaves the created instance usable.
    factory->vtbl->Release(factory);
    int32_t init = 0, describe = 0;
    ASSERT_EQ(store->vtbl->GetIdOfName(store, "InitItems", &init), ZARN_S_OK);
    ASSERT_EQ(store->vtbl->GetIdOfName(store, "GetLastErrorDescription", &describe), ZARN_S_OK);
    // Each invoke clears the error value at once but returns the result uncleared, so the caller
    // owns it.
    auto invoke = [&](int32_t id, const ZarnValue* args, int32_t count) {
        ZarnValue result, error;
        EXPECT_EQ(store->vtbl->Invoke(store, id, args, count, &result, &error), ZARN_S_OK);
        store->vtbl->Clear(store, &error);
        return result;
    };
    // Not started: the list fails and says why.
    const ZarnValue list[] = {zarnString("Contact"), zarnString("")};
    // Without a started office this call fails, so GetLastErrorDescription has a non-empty text to
    // return below.
    ZarnValue listed = invoke(init, list, 2);
    store->vtbl->Clear(store, &listed);
    // Two answers held at once, cleared in either order: neither is the
    // other's text, and each keeps its own until it is cleared.
    for (bool firstClearedFirst : {true, false}) {
        ZarnValue a = invoke(describe, nullptr, 0);
        ZarnValue b = invoke(describe, nullptr, 0);
        ASSERT_EQ(a.type, ZARN_STRING);
        ASSERT_EQ(b.type, ZARN_STRING);
        const std::string text = a.text;
        EXPECT_FALSE(text.empty());
        // The pointers differ while the contents match: each answer has its own copy of the text.
        EXPECT_NE(a.text, b.text);
        EXPECT_EQ(b.text, text);
        store->vtbl->Clear(store, firstClearedFirst ? &a : &b);
        // Clearing one answer affects neither a fresh answer nor the one still held.
        ZarnValue c = invoke(describe, nullptr, 0);
        EXPECT_EQ(c.text, text);
        EXPECT_EQ(firstClearedFirst ? b.text : a.text, text);
        store->vtbl->Clear(store, &c);
        store->vtbl->Clear(store, firstClearedFirst ? &b : &a);
        // Clear sets text to nullptr, so a cleared answer cannot be read by mistake.
        EXPECT_EQ(a.text, nullptr);
        EXPECT_EQ(b.text, nullptr);
    }
    store->vtbl->Release(store);
    exchangeMessageHandler(before);
}

// Registration writes a section for each program name and the library path into the config folder.
// The file is unreadable by group and others.
TEST(OfficeLibrary, RegisterThenUnregisterLeavesNothing)
{
    TestOffice::get();
    Exports lib;
    const QString file = paths::configFolder() + "ZarnOffice.ini";
    ASSERT_EQ(lib.registerServer(), ZARN_S_OK);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("[ZarnOffice50.ZarnWord]"));
    EXPECT_TRUE(text.contains("[ZarnOffice50.OpenWriter]"));
    EXPECT_TRUE(text.contains("Path=" + libraryPath()));
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    ASSERT_EQ(lib.unregisterServer(), ZARN_S_OK);
    EXPECT_FALSE(QFileInfo::exists(file));
    // Unregistering again after the file is gone still succeeds.
    EXPECT_EQ(lib.unregisterServer(), ZARN_S_OK);
}
