#pragma once

#include <cstdint>
#include <optional>

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/Contact.h"
#include "framework/windows/AppFormManager.h"
#include "framework/windows/ShownText.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace zarn {

// The form for one contact: a person, firm, party or payee/payor. Runs on
// the context of the window that opens it, with the request in its
// GlobalRequest (insert, change, delete, view) and the record to change or
// view given; an insert is primed by the table, then takes ContactType, and
// with a FirmCode becomes a person of that firm using the firm's address.
//
//     ctx.GlobalRequest = Request::Change;
//     UpdateContact form(ctx, person, 0, 0, this);
//     if (form.Run() == Response::Completed) person = form.record;
//
// A person may belong to a firm and take its address; the firm's telephone
// numbers show beside the person's own. A view always answers cancelled.
class UpdateContact final : public AppFormManager {
    Q_OBJECT

public:
    UpdateContact(ThreadContext& ctx, const Person& record, int32_t FirmCode, uint8_t ContactType,
                  QWidget* parent = nullptr);
    ~UpdateContact() override;

    Level Init() override;

    // The contact as the form holds it; after a completed run, as saved (with its code).
    Person record;
    // The firm the contact belongs to, as read (cleared when there is none).
    const Contact& firm() const { return m_firm; }

    // An insert starts as a copy of this contact instead of a new one.
    void duplicateOf(const Person& source) { m_duplicateOf = source; }
    // Save: the checks, then the write; false while the form stays open.
    bool save();
    // The firm button: chooses the firm among the active firms.
    void chooseFirm();
    // Applies the type rule for the type chosen in the drop list.
    void typeChosen();
    void openWebSite();
    void callSkype();

    QComboBox* typeList() const { return m_type; }
    QCheckBox* activeBox() const { return m_active; }
    QPlainTextEdit* nameEdit() const { return m_name; }
    QLabel* warningLabel() const { return m_warning; }
    QTabWidget* sheet() const { return m_sheet; }
    QGroupBox* contactGroup() const { return m_contactGroup; }
    QGroupBox* postalGroup() const { return m_postalGroup; }
    QLineEdit* firmNameEdit() const { return m_firmName; }
    QCheckBox* useFirmAddressBox() const { return m_useFirmAddress; }
    QCheckBox* sameAsStreetBox() const { return m_sameAsStreet; }
    QLineEdit* field(const QString& name) const;      // an entry by its field name ("Phone", "WebAddress" ...)
    QLineEdit* firmNumber(const QString& name) const; // the firm's number beside it ("Phone" ...)
    bool addressTabShown() const;
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void PrimeFields() override;
    Status collectChanges(ChangeSet& changes) override;
    void changesSaved(ChangeSet& changes) override;

private:
    void buildControls();
    void showRecord();
    void takeFields();
    void applyFirmRule();
    void applyUseFirmAddress();
    void applySameAsStreet();
    void showFirm();
    void updateWarning();

    std::optional<Person> m_duplicateOf;
    int32_t m_firmCode;
    uint8_t m_contactType;
    Contact m_firm;
    ChangeSet::Ref m_ref;
    bool m_showing = false;

    QComboBox* m_type;
    QCheckBox* m_active;
    QPlainTextEdit* m_name;
    QLabel* m_warning;
    QTabWidget* m_sheet;
    QWidget* m_addressTab;
    QGroupBox* m_contactGroup;
    QGroupBox* m_postalGroup;
    QLineEdit* m_firmName;
    QToolButton* m_addCompany;
    QCheckBox* m_useFirmAddress;
    QCheckBox* m_sameAsStreet;
    QPlainTextEdit* m_notes;
    ShownText m_notesShown; // the notes as the record gave them
    QToolButton* m_openWebSite;
    QToolButton* m_openSkype;
    QPushButton* m_save;
    QPushButton* m_cancel;
    std::vector<std::pair<QString, QLineEdit*>> m_fields;
    std::vector<std::pair<QString, QLineEdit*>> m_firmNumbers;
};

} // namespace zarn
