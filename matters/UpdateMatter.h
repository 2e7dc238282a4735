#pragma once

#include <cstdint>
#include <optional>

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/System.h"
#include "framework/windows/AppFormManager.h"
#include "matters/MatterContactSet.h"
#include "matters/MatterRules.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace zarn {

class DateField;
class MatterContactsList;
class MoneyField;

// The form for one matter: creates a new one, changes one or shows one
// read-only (GlobalRequest insert, change or view of the caller's context),
// with the matter's solicitor, its correspondents in their order and the
// parties of the case with their solicitors.
//
//     ctx.GlobalRequest = Request::Insert;
//     UpdateMatter form(ctx, Matter{}, this);
//     if (form.Run() == Response::Completed) code = form.record.JobCode;
//
// A new matter starts with the practice's GST type and base rates. The
// contact links changed while the form is open are written with the matter
// in one transaction at Save (a new matter's links take its number then);
// Cancel writes nothing. A view always answers cancelled.
class UpdateMatter final : public AppFormManager {
    Q_OBJECT

public:
    UpdateMatter(ThreadContext& ctx, const Matter& record, QWidget* parent = nullptr);
    ~UpdateMatter() override;

    Level Init() override;
    void Open() override;
    void Kill() override;

    // The matter as the form holds it; after a completed run, as saved.
    Matter record;
    // The matter's contact links as the form holds them.
    MatterContactSet& contacts() { return m_contacts; }

    // An insert starts as a copy of this matter instead of a new one.
    void duplicateOf(const Matter& source) { m_duplicateOf = source; }

    // Save: the checks in their order, "Rates Changed", then the write;
    // false while the form stays open.
    bool save();
    // The solicitor button: chooses the instructing solicitor or direct-brief client.
    void selectSolicitor();
    void configureRates();
    void configureLookups();

    QLineEdit* shortNameEdit() const { return m_shortName; }
    QLineEdit* matterEdit() const { return m_matter; }
    QCheckBox* activeBox() const { return m_active; }
    QLineEdit* referenceEdit() const { return m_reference; }
    DateField* dateField() const { return m_date; }
    DateField* feeAgreementField() const { return m_feeAgreement; }
    DateField* completedField() const { return m_completed; }
    QAbstractButton* gstButton(uint8_t type) const;
    QCheckBox* chargeDisbursementGstBox() const { return m_chargeDisbGst; }
    QAbstractButton* billingButton(const QString& method) const;
    MoneyField* perHourField() const { return m_perHour; }
    MoneyField* perDayField() const { return m_perDay; }
    MoneyField* fixedPriceField() const { return m_fixedPrice; }
    MoneyField* estimateMinField() const { return m_estimateMin; }
    MoneyField* estimateMaxField() const { return m_estimateMax; }
    QLineEdit* solicitorEdit() const { return m_clientName; }
    QComboBox* lookupList(const QString& lookupType) const;
    MatterContactsList* correspondents() const { return m_correspondents; }
    MatterContactsList* parties() const { return m_parties; }
    QTabWidget* sheet() const { return m_sheet; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString actionText() const;

protected:
    void PrimeFields() override;
    Status collectChanges(ChangeSet& changes) override;
    void changesSaved(ChangeSet& changes) override;
    // The correspondents and parties added, removed, moved or given another
    // solicitor count as typed.
    bool fieldsChanged() const override { return AppFormManager::fieldsChanged() || m_contacts.isChanged(); }

private:
    void buildControls();
    QWidget* buildDetailsTab();
    QWidget* buildSolicitorTab();
    QWidget* buildCaseTab();
    void showRecord();
    void takeFields();
    void gstTypeChosen(uint8_t type);
    void applyGstType();
    void applyBillingMethod();
    void showSolicitor();
    void focusField(MatterField field);

    std::optional<Matter> m_duplicateOf;
    Matter m_opening; // as the form opened (after priming): the rates "Rates Changed" compares
    System m_settings;
    MatterContactSet m_contacts;
    QString m_firmName; // the firm chosen, by its name as shown
    ChangeSet::Ref m_ref;

    QLineEdit* m_shortName;
    QCheckBox* m_active;
    QLineEdit* m_matter;
    QTabWidget* m_sheet;
    QLineEdit* m_reference;
    DateField* m_date;
    DateField* m_feeAgreement;
    DateField* m_completed;
    QButtonGroup* m_gst;
    QCheckBox* m_chargeDisbGst;
    QButtonGroup* m_billing;
    MoneyField* m_perHour;
    MoneyField* m_perDay;
    MoneyField* m_estimateMin;
    MoneyField* m_estimateMax;
    QLabel* m_fixedPriceLabel;
    MoneyField* m_fixedPrice;
    QPlainTextEdit* m_notes;
    QPushButton* m_configureRates;
    QLineEdit* m_clientName;
    QToolButton* m_selectClient;
    MatterContactsList* m_correspondents;
    QLineEdit* m_matterNo;
    std::vector<std::pair<QString, QComboBox*>> m_lookups;
    QLineEdit* m_layClient; // MAT:ClientName, the lay client
    MatterContactsList* m_parties;
    QPushButton* m_configureLookups;
    QLabel* m_action;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

} // namespace zarn
