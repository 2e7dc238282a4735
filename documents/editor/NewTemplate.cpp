/*
 * Builds the "New Template" form: a name entry, the base template when one is given, and a
 * Save/Cancel row. Save passes the folder, the typed name and the base to createTemplateFile. A
 * failure is shown and focus goes back to the name so the user can correct it. Success stores the
 * new file for created() and completes the form.
 */
#include "documents/editor/NewTemplate.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "documents/editor/TemplateEditing.h"
#include "platform/Prompt.h"

namespace zarn {

LetterNewTemplate::LetterNewTemplate(ThreadContext& ctx, QString folder, QString baseTemplate, QWidget* parent)
    : AppFormManager(QStringLiteral("LetterNewTemplate"), ctx, parent),
      m_folder(std::move(folder)),
      m_base(std::move(baseTemplate))
{
    setWindowTitle(QStringLiteral("New Template"));
    setHelpTopic(QStringLiteral("templateediting"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("TemplateName"));
    m_name->setMaxLength(255);
    m_name->setMinimumWidth(fontMetrics().averageCharWidth() * 45);
    form->addRow(QStringLiteral("Template &Name"), m_name);
    // A blank or whitespace-only base adds no row, and the label shows the base trimmed.
    if (!m_base.trimmed().isEmpty())
        form->addRow(QStringLiteral("Base Template"), new QLabel(m_base.trimmed(), this));
    layout->addLayout(form);
    m_save = addSaveCancelRow(layout, &m_cancel);
    connect(m_save, &QPushButton::clicked, this, &LetterNewTemplate::save);
}

LetterNewTemplate::~LetterNewTemplate() = default;

void LetterNewTemplate::save()
{
    QString created;
    // `created` is taken into m_created only on success, so a failed try leaves created() as it
    // was.
    if (Status s = createTemplateFile(m_folder, m_name->text(), m_base, created); !s) {
        showMessage(s.title, s.message, Icon::Exclamation);
        m_name->setFocus();
        return;
    }
    m_created = created;
    TakeCompleted();
}

} // namespace zarn
