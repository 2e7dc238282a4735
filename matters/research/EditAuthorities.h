/*
 * Declares the master authorities window and its two list types, each nested inside the window.
 * Each list holds a reference to the window and reaches its widgets through it, which is why both
 * lists are constructed from *this as members. The widget pointers are set only by the
 * constructor, so the lists must not touch them before it finishes. The public accessors expose
 * the lists and the key fields to outside code.
 */
#pragma once

#include <cstdint>

#include "framework/list/EditListClass.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/WindowSecurityClass.h"
#include "matters/research/AuthorityTreeList.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace zarn {

// The master list of authorities, grouped under their topics in the order
// of the topic tree, and the topic tree itself on a second tab; registered
// as "Authorities - Master List".
class EditAuthorities final : public AppWindowManager {
    Q_OBJECT

public:
    EditAuthorities();
    ~EditAuthorities() override;

    Level Init() override;

    class AuthorityList final : public AuthorityTreeList {
    public:
        // Reads and writes the authority form through m_window; the window must outlive it, which
        // holds because it is a member.
        explicit AuthorityList(EditAuthorities& window) : m_window(window) {}
        Level Insert(bool duplicate) override;
        Level PrimeRecord(bool duplicate) override;
        Level FetchRecord(int32_t recordId, int32_t subId) override;
        Level ValidateEdit() override;
        Level ApplyFilter() override;
        QString GetRowText() override;

    protected:
        void takeEditFields() override;

    private:
        EditAuthorities& m_window;
    };

    // A plain edit list over the Topic file. The tree shape comes from the SetHierarchy call made
    // in Init.
    class TopicList final : public EditListClass {
    public:
        explicit TopicList(EditAuthorities& window) : m_window(window) {}
        Level PrimeRecord(bool duplicate) override;
        Level FetchRecord(int32_t recordId, int32_t subId) override;
        Level ValidateEdit() override;
        Level AfterWrite(WriteCode code) override;
        QString GetRowText() override;

    protected:
        void takeEditFields() override;

    private:
        EditAuthorities& m_window;
    };

    AuthorityList& authorities() { return m_authorities; }
    TopicList& topics() { return m_topics; }
    QTabWidget* tabs() const { return m_tabs; }
    QComboBox* topicSelector() const { return m_topicSelector; }
    QLineEdit* authorityField() const { return m_authority; }
    QLineEdit* citationField() const { return m_citation; }
    QLineEdit* topicNameField() const { return m_topicName; }
    QComboBox* baseTopicField() const { return m_baseTopic; }
    QComboBox* parentSelector() const { return m_parent; }
    QLineEdit* webAddressField() const { return m_webAddress; }
    QToolButton* folderButton() const { return m_folder; }
    // Reloads both topic selectors.
    void loadTopics();

private:
    void showAuthority();
    void showTopic();
    void baseTopicChanged();
    void openWebAddress();

    AuthorityList m_authorities{*this};
    TopicList m_topics{*this};
    // Rights for the topic tab, kept apart from the window's own Authorities area.
    WindowSecurityClass m_topicSecurity;
    QTabWidget* m_tabs;
    QTableView* m_authorityView;
    QPushButton* m_newAuthority;
    QPushButton* m_editAuthority;
    QPushButton* m_deleteAuthority;
    QPushButton* m_openWeb;
    QPushButton* m_saveAuthority;
    QPushButton* m_cancelAuthority;
    QWidget* m_authorityGroup;
    QComboBox* m_topicSelector;
    QLineEdit* m_authority;
    QLineEdit* m_citation;
    QPlainTextEdit* m_reference;
    QPlainTextEdit* m_comment;
    QPushButton* m_editComment;
    QLineEdit* m_webAddress;
    QToolButton* m_folder;
    QTableView* m_topicView;
    QPushButton* m_newTopic;
    QPushButton* m_editTopic;
    QPushButton* m_deleteTopic;
    QPushButton* m_saveTopic;
    QPushButton* m_cancelTopic;
    QWidget* m_topicGroup;
    QLineEdit* m_topicName;
    // Item data 1 marks a head topic and 0 a sub topic.
    QComboBox* m_baseTopic;
    QComboBox* m_parent;
    QPushButton* m_close;
};

} // namespace zarn
