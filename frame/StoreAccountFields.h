#pragma once

#include <QWidget>

#include "dictionary/tables/FileHistory.h"

class QLineEdit;
class QSpinBox;

namespace zarn {

// The account of a data file on its synchronisation options: the calendar
// and contacts server and the mailbox with its SMTP server. A password field
// shows nothing of a stored password and, left empty, keeps it.
class StoreAccountFields final : public QWidget {
    Q_OBJECT

public:
    explicit StoreAccountFields(QWidget* parent = nullptr);

    void show(const FileHistory& entry);
    void take(FileHistory& entry) const;
    // The calendar server changed from what `before` names.
    bool otherCalendar(const FileHistory& before) const;
    // Stores the passwords typed for the data file; false when the secrets file cannot be written.
    bool storePasswords(const QString& dataFile) const;

    QLineEdit* davAddress() const { return m_davAddress; }
    QLineEdit* davUser() const { return m_davUser; }
    QLineEdit* davPassword() const { return m_davPassword; }
    QLineEdit* imapServer() const { return m_imapServer; }
    QSpinBox* imapPort() const { return m_imapPort; }
    QLineEdit* imapUser() const { return m_imapUser; }
    QLineEdit* mailPassword() const { return m_mailPassword; }
    QLineEdit* smtpServer() const { return m_smtpServer; }
    QSpinBox* smtpPort() const { return m_smtpPort; }

private:
    QLineEdit* m_davAddress;
    QLineEdit* m_davUser;
    QLineEdit* m_davPassword;
    QLineEdit* m_imapServer;
    QSpinBox* m_imapPort;
    QLineEdit* m_imapUser;
    QLineEdit* m_mailPassword;
    QLineEdit* m_smtpServer;
    QSpinBox* m_smtpPort;
};

// The question asked before another calendar server replaces the old one.
bool confirmOtherCalendar();

} // namespace zarn
