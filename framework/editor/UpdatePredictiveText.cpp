/*
 * Edits one standard phrase in a single entry, limited to the predictor's text size. Init primes a
 * new record on an insert request and makes the entry read-only on a view request. Save on a view
 * request ends cancelled; otherwise TakeCompleted runs, collectChanges rebuilds the record from a
 * copy, and changesSaved replaces it with the saved one.
 */
#include "framework/editor/UpdatePredictiveText.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/text/PredictiveTextClass.h"

namespace zarn {

UpdatePredictiveText::UpdatePredictiveText(ThreadContext& ctx, const TextNote& record, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdatePredictiveText"), ctx, parent), m_record(record)
{
    setWindowTitle(QStringLiteral("Predictive Text"));
    setHelpTopic(QStringLiteral("additionaltextwindow"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_text = new QLineEdit(this);
    m_text->setMaxLength(PredictiveTextClass::kTextSize);
    m_text->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    form->addRow(QStringLiteral("&Predictive Text:"), m_text);
    layout->addLayout(form);
    m_save = addSaveCancelRow(layout, &m_cancel);
    addHistoryField(m_text);
    connect(m_save, &QPushButton::clicked, this, &UpdatePredictiveText::takeSave);
}

UpdatePredictiveText::~UpdatePredictiveText() = default;

Level UpdatePredictiveText::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    if (request() == Request::Insert)
        m_record = context().file<TextNote>().prime();
    m_text->setText(m_record.NOTETEXT);
    m_text->setReadOnly(request() == Request::View);
    return Level::Done;
}

void UpdatePredictiveText::takeSave()
{
    if (request() == Request::View) {
        TakeCancelled();
        return;
    }
    // A false result keeps the form open and puts focus back in the entry, so the phrase can be
    // changed.
    if (!TakeCompleted())
        m_text->setFocus();
}

Status UpdatePredictiveText::collectChanges(ChangeSet& changes)
{
    // The phrase is taken untrimmed; m_record keeps its old value until the change set returns the
    // saved record.
    TextNote r = m_record;
    r.NOTETEXT = m_text->text();
    m_ref = request() == Request::Insert ? changes.insert(r) : changes.update(r);
    return Status::ok();
}

void UpdatePredictiveText::changesSaved(ChangeSet& changes)
{
    m_record = changes.record<TextNote>(m_ref);
}

} // namespace zarn
