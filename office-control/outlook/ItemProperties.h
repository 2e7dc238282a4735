#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QString>

#include "office-control/Control.h"
#include "office-control/outlook/ContactProperties.h"
#include "office-control/outlook/Item.h"

// The store control's property members of contacts, tasks and notes:
// GetContactProperty, SetContactProperty, GetTaskProperty, SetTaskProperty,
// GetNoteProperty and SetNoteProperty. A name a member does not have is told
// in a message before the item is looked at; a failure is thrown for the
// control to trap, and failureMessage says what the member shows for it.
// Writes are not saved: the caller saves the item with SaveItem.

namespace zarn::office::outlook {

class ItemProperties {
public:
    // The current item of a kind (throws Failure when there is none), held
    // by the control through the member's call, and the name of the folder
    // that holds the kind.
    using CurrentItem = std::function<const std::shared_ptr<Item>&(Kind)>;
    using FolderName = std::function<QString(Kind)>;
    ItemProperties(CurrentItem current, FolderName folder);

    // Runs the member when it is one of these.
    bool dispatch(std::string_view name, const Args& args, Answer& answer);

    // The message a trapped failure of one of these members shows, if any.
    static std::optional<std::string> failureMessage(std::string_view member, const Args& args, const Failure& f,
                                                     const std::string& controlName);

private:
    QString getContact(std::string_view name);
    bool setContact(const QString& name, const QString& value);
    QString getTask(const QString& name);
    bool setTask(const QString& name, const QString& value);
    QString getNote(const QString& name);
    bool setNote(const QString& name, const QString& value);
    // The current contact's card, parsed once for as many reads as come.
    const ContactCard& card(const std::shared_ptr<Item>& item);

    CurrentItem m_current;
    FolderName m_folder;
    std::shared_ptr<Item> m_cardItem;
    QByteArray m_cardEtag;
    ContactCard m_card;
    // The UTF-8 of the last answer, until the control hands it over.
    std::string m_answer;
};

} // namespace zarn::office::outlook
