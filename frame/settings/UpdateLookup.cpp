/*
 * Edits a single lookup value. Init fills the record (a primed one of the given type for an
 * insert) and keeps a before copy. takeSave refuses a duplicate before completing, collectChanges
 * queues the record with the typed value, and changesSaved reads the stored record back into both
 * copies.
 */
#include "frame/settings/UpdateLookup.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dictionary/ChangeSet.h"
#include "frame/settings/LookupTypes.h"
#include "platform/Prompt.h"

namespace zarn {

UpdateLookup::UpdateLookup(ThreadContext& ctx, const QString& type, const Lookups& record, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateLookup"), ctx, parent), m_type(type), m_record(record)
{
    setWindowTitle(QStringLiteral("Lookup"));
    setHelpTopic(QStringLiteral("settinglookupvalues"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_value = new QLineEdit(this);
    m_value->setMaxLength(255);
    m_value->setObjectName(QStringLiteral("LOOKUPVALUE"));
    m_value->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    form->addRow(QStringLiteral("Lookup &Value:"), m_value);
    layout->addLayout(form);
    m_save = addSaveCancelRow(layout, &m_cancel);
    connect(m_save, &QPushButton::clicked, this, &UpdateLookup::takeSave);
}

UpdateLookup::~UpdateLookup() = default;

Level UpdateLookup::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    // Only an insert replaces the record passed in, and its type comes from the constructor, not
    // from that record.
    if (request() == Request::Insert) {
        m_record = context().file<Lookups>().prime();
        m_record.LOOKUPTYPE = m_type;
    }
    m_before = m_record;
    m_value->setText(m_record.LOOKUPVALUE);
    m_value->setReadOnly(request() == Request::View);
    return Level::Done;
}

void UpdateLookup::takeSave()
{
    if (request() == Request::View) {
        TakeCancelled();
        return;
    }
    // A change passes the value as it was before editing along with the typed one; an insert
    // passes none.
    const std::optional<QString> changing =
        request() == Request::Insert ? std::nullopt : std::optional<QString>(m_before.LOOKUPVALUE);
    bool duplicate = false;
    if (Status s = IsDuplicateLookup(context(), duplicate, m_record.LOOKUPTYPE, m_value->text(), changing); !s) {
        showFileError(s);
        return;
    }
    if (duplicate) {
        const Status s = duplicateLookupStatus(m_record.LOOKUPTYPE);
        showMessage(s.title, s.message, Icon::Information);
        m_value->setFocus();
        return;
    }
    TakeCompleted();
}

Status UpdateLookup::collectChanges(ChangeSet& changes)
{
    // Starts from the before copy, so only the value typed in the entry differs from the record as
    // loaded.
    Lookups r = m_before;
    r.LOOKUPVALUE = m_value->text();
    m_ref = request() == Request::Insert ? changes.insert(r) : changes.update(r);
    m_record = r;
    return Status::ok();
}

void UpdateLookup::changesSaved(ChangeSet& changes)
{
    // Reads the record back through the reference collectChanges kept, so record() returns what
    // the change set holds after saving.
    m_record = changes.record<Lookups>(m_ref);
    m_before = m_record;
}

} // namespace zarn
