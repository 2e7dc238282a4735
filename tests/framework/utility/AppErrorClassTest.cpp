/*
 * Tests AppErrorClass. SetFile turns a table name, or the path of a table, into the window name
 * used in messages. AddErrors fills the error table by number, SetErrors replaces the whole table,
 * and Throw, ThrowFile and ThrowMessage show an entry through the prompt recorder and return the
 * button chosen.
 */
#include <gtest/gtest.h>

#include "framework/utility/AppErrorClass.h"
#include "tests/common/PromptRecorder.h"

using namespace zarn;

namespace {

TEST(AppErrorClass, FileNamesBecomeTheWindowThatKeepsTheRecords)
{
    // Names match with case, and only the part after the last separator and a leading '!' is used,
    // with either separator. An unknown name is shown as given, and the empty name stays empty.
    const struct {
        QString file, shown;
    } cases[] = {
        {"WorkItem", "Day Book"},
        {"Firm", "Contacts window"},
        {"MatterContact", "Matter"},
        {"Matter", "Matter window"},
        {"EstimateItem", "Estimate window"},
        {"Receipt", "Receive Money window"},
        {"ReceiptAllocation", "Receive Money window"}, // a credit kept for a matter
        {"Journal", "Journal"},                        // kept
        {"TaskPack", "TaskPack"},                      // not in the table
        {"workitem", "workitem"},                      // names compare with case
        {"/data/Smith.zrn/!WorkItem", "Day Book"},     // a table's location
        {"C:\\Data\\Smith.ZRN\\!Users", "Users window"},
        {"!Topic", "Topics window"},
        {"", ""},
    };
    AppErrorClass errors;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // One object is reused for every case, so each SetFile must replace the file set by the
        // case before.
        errors.SetFile(c.file);
        EXPECT_EQ(errors.file(), c.shown);
    }
}

TEST(AppErrorClass, RefusedDeleteNamesTheWindowTwice)
{
    AppErrorClass errors;
    // ThrowFile sets the file from the path and shows the delete-refused entry; the window name is
    // placed in both sentences of the text.
    EXPECT_EQ(errors.ThrowFile(AppErrorClass::kDeleteRefused, QStringLiteral("/data/x.zrn/!Matter")), Button::Ok);
    ASSERT_EQ(test::prompts().messages().size(), 1u);
    const PromptMessage& m = test::prompts().messages().back();
    EXPECT_EQ(m.title, QStringLiteral("Cannot delete record!"));
    EXPECT_EQ(m.icon, Icon::Exclamation);
    EXPECT_EQ(m.displayText(),
              QStringLiteral("This record has other information that is dependant upon it in the Matter window.\n\n"
                             "It cannot be deleted until you delete the information from the Matter window first."));
}

TEST(AppErrorClass, TablesReplaceEntriesByNumberAndTheDeleteWordingComesBack)
{
    AppErrorClass errors;
    const std::vector<AppErrorClass::ErrorEntry> table{
        {33, AppErrorClass::ErrorLevel::Notify, "Referential Integrity Delete Error",
         "This record is referenced from the file %File. This record cannot be deleted while these references exist."},
        {15, AppErrorClass::ErrorLevel::Notify, "Duplicate Key Error",
         "Adding this record creates a duplicate entry for the key: %Message"},
        {11, AppErrorClass::ErrorLevel::User, "Confirm Delete",
         "Are you sure you want to delete the highlighted record?"},
    };
    errors.AddErrors(table);
    // Adding the same table twice leaves one entry per number, with entry 33 still carrying its
    // first title.
    errors.AddErrors(table); // every data-file open adds it again
    EXPECT_EQ(errors.entry(33)->title, QStringLiteral("Referential Integrity Delete Error"));
    // Switching wording replaces the title of entry 33 with the refused-delete title.
    errors.useDeleteRefusedWording();
    EXPECT_EQ(errors.entry(33)->title, QStringLiteral("Cannot delete record!"));

    // Values are filled once: a value that holds a place-holder shows it as it is.
    errors.SetFile(QStringLiteral("Firm"));
    // %Message is filled with the value, and the %File inside that value is shown literally even
    // though a file is set, because filling happens once.
    errors.ThrowMessage(15, QStringLiteral("%File|CodeKey"));
    EXPECT_EQ(test::prompts().messages().back().text,
              QStringLiteral("Adding this record creates a duplicate entry for the key: %File|CodeKey"));

    // The queued No answers the next prompt; entry 11 is at User level, so it is shown with Yes
    // and No buttons and Throw returns the button chosen.
    test::prompts().answer(Button::No);
    EXPECT_EQ(errors.Throw(11), Button::No);
    EXPECT_EQ(test::prompts().messages().back().buttons, Button::Yes | Button::No);

    // SetErrors drops every entry not given, so 33 and 11 are gone.
    errors.SetErrors({table[1]});
    EXPECT_FALSE(errors.entry(33).has_value());
    EXPECT_FALSE(errors.entry(11).has_value());
    // A number with no entry still shows a message, with the Stop icon.
    errors.Throw(99);
    EXPECT_EQ(test::prompts().messages().back().icon, Icon::Stop);
}

} // namespace
