/*
 * Builds the form for a data file's synchronisation account: a calendar-and-contacts group and a
 * mailbox group. It also moves the values between these fields and a FileHistory entry. show()
 * fills the fields from an entry, and for each password only marks through the placeholder whether
 * one is stored. take() writes the other fields back through StoreAccount::applyTo.
 * otherCalendar() compares what take() would give with the entry as it was, and storePasswords()
 * writes only the passwords that were typed.
 */
#include "frame/StoreAccountFields.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "framework/net/StoreAccount.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// A plain line edit that accepts at most `length` characters.
QLineEdit* field(QWidget* parent, int length)
{
    auto* f = new QLineEdit(parent);
    f->setMaxLength(length);
    return f;
}

QLineEdit* passwordField(QWidget* parent)
{
    auto* f = new QLineEdit(parent);
    f->setEchoMode(QLineEdit::Password);
    f->setMaxLength(255);
    return f;
}

// 0 is the minimum and shows as "Default", so a stored port of 0 reads as the default and not as a
// number.
QSpinBox* portField(QWidget* parent)
{
    auto* p = new QSpinBox(parent);
    p->setRange(0, 65535);
    p->setSpecialValueText(QStringLiteral("Default"));
    return p;
}

} // namespace

StoreAccountFields::StoreAccountFields(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* dav = new QGroupBox(QStringLiteral("Calendar and Contacts Server"), this);
    auto* davForm = new QFormLayout(dav);
    m_davAddress = field(dav, 255);
    m_davAddress->setPlaceholderText(QStringLiteral("https://calendar.example.com/"));
    davForm->addRow(QStringLiteral("&Address"), m_davAddress);
    m_davUser = field(dav, 100);
    davForm->addRow(QStringLiteral("&User"), m_davUser);
    m_davPassword = passwordField(dav);
    davForm->addRow(QStringLiteral("&Password"), m_davPassword);
    layout->addWidget(dav);

    auto* mail = new QGroupBox(QStringLiteral("Mailbox"), this);
    auto* mailForm = new QFormLayout(mail);
    // A server and its port on one row; the caption's key goes to the server.
    auto serverRow = [mail, mailForm](const QString& caption, QLineEdit*& server, QSpinBox*& port) {
        auto* row = new QHBoxLayout;
        server = field(mail, 255);
        port = portField(mail);
        row->addWidget(server, 1);
        row->addWidget(new QLabel(QStringLiteral("Port"), mail));
        row->addWidget(port);
        auto* label = new QLabel(caption, mail);
        label->setBuddy(server);
        mailForm->addRow(label, row);
    };
    serverRow(QStringLiteral("&IMAP Server"), m_imapServer, m_imapPort);
    serverRow(QStringLiteral("S&MTP Server"), m_smtpServer, m_smtpPort);
    m_imapUser = field(mail, 100);
    mailForm->addRow(QStringLiteral("Us&er"), m_imapUser);
    m_mailPassword = passwordField(mail);
    mailForm->addRow(QStringLiteral("Pass&word"), m_mailPassword);
    layout->addWidget(mail);
}

// Both password fields are cleared and never filled. A stored password shows only as the
// placeholder. An entry with an empty FILENAME counts as having nothing stored, and its secrets
// are not looked up.
void StoreAccountFields::show(const FileHistory& h)
{
    m_davAddress->setText(h.DAVADDRESS);
    m_davUser->setText(h.DAVUSER);
    m_imapServer->setText(h.IMAPSERVER);
    m_imapPort->setValue(h.IMAPPORT);
    m_imapUser->setText(h.IMAPUSER);
    m_smtpServer->setText(h.SMTPSERVER);
    m_smtpPort->setValue(h.SMTPPORT);
    for (QLineEdit* p : {m_davPassword, m_mailPassword}) {
        p->clear();
        const bool stored =
            !h.FILENAME.isEmpty()
            && !(p == m_davPassword ? storeDavPassword(h.FILENAME) : storeMailPassword(h.FILENAME)).isEmpty();
        p->setPlaceholderText(stored ? QStringLiteral("(stored; type to replace)") : QString());
    }
}

// StoreAccount is built without the passwords, so take() never touches them; they go to the
// secrets file only through storePasswords().
void StoreAccountFields::take(FileHistory& h) const
{
    StoreAccount{m_davAddress->text(), m_davUser->text(),    m_imapServer->text(), m_imapPort->value(),
                 m_imapUser->text(),   m_smtpServer->text(), m_smtpPort->value()}
        .applyTo(h);
}

// Applies the form's values to a copy, so `before` stays as it was. The comparison itself is left
// to StoreAccount.
bool StoreAccountFields::otherCalendar(const FileHistory& before) const
{
    FileHistory now = before;
    take(now);
    return StoreAccount::of(now).otherCalendar(StoreAccount::of(before));
}

// An empty field keeps the stored secret. Because && stops early, the mail password is tried only
// after the calendar password was stored or left untouched. A failure on the first therefore
// returns false without trying the second.
bool StoreAccountFields::storePasswords(const QString& dataFile) const
{
    return (m_davPassword->text().isEmpty() || setStoreDavPassword(dataFile, m_davPassword->text()))
           && (m_mailPassword->text().isEmpty() || setStoreMailPassword(dataFile, m_mailPassword->text()));
}

// No is the default button, so pressing Enter declines the change.
bool confirmOtherCalendar()
{
    return ask(QStringLiteral("Configure File"),
               QStringLiteral("The calendar and contacts server of this data file has changed.||The links of its "
                              "appointments, contacts, tasks and matters to the items on the old server will be "
                              "cleared, and the next synchronisation sends them to the new server.||Do you want to "
                              "continue?"),
               Icon::Question, Button::Yes | Button::No, Button::No)
           == Button::Yes;
}

} // namespace zarn
