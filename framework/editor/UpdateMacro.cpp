/*
 * Two forms edit a macro code and its text: UpdateMacro for one matter's macros and
 * UpdateGlobalMacro for the global macros. MacroForm builds the shared entries and runs Save. A
 * view request ends cancelled; otherwise the subclass's checkCode looks the code up in the macro
 * files, and TakeCompleted is called only when that check passes. Each subclass primes a new
 * record in Init on an insert request, builds its change from a copy of the record in
 * collectChanges, and takes the saved record back through the kept reference in changesSaved.
 */
#include "framework/editor/UpdateMacro.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Prompt.h"

namespace zarn {

namespace {

// The read failed (as opposed to finding nothing): told once, and the form stays open.
bool readFailed(const Status& s)
{
    // A status that tests true is a successful read, whether or not a record was found; only a
    // failing status shows the file error.
    if (s)
        return false;
    showFileError(s);
    return true;
}

} // namespace

MacroForm::MacroForm(const QString& procedure, const QString& title, ThreadContext& ctx, QWidget* parent)
    : AppFormManager(procedure, ctx, parent)
{
    setWindowTitle(title);
    setHelpTopic(QStringLiteral("macros"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_code = new QLineEdit(this);
    m_code->setMaxLength(6);
    m_code->setMaximumWidth(fontMetrics().averageCharWidth() * 12);
    m_text = new QLineEdit(this);
    m_text->setMaxLength(255);
    m_text->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    form->addRow(QStringLiteral("Macro &Code:"), m_code);
    form->addRow(QStringLiteral("&Text:"), m_text);
    layout->addLayout(form);
    m_save = addSaveCancelRow(layout, &m_cancel);
    addHistoryField(m_code);
    addHistoryField(m_text);
    connect(m_save, &QPushButton::clicked, this, &MacroForm::takeSave);
}

void MacroForm::showFields(const QString& code, const QString& text)
{
    m_code->setText(code);
    m_text->setText(text);
    // On a view request both entries are read-only, and Save then ends the form as cancelled, so
    // nothing shown can be written.
    const bool viewing = request() == Request::View;
    m_code->setReadOnly(viewing);
    m_text->setReadOnly(viewing);
}

QString MacroForm::code() const
{
    // Blanks around a code would never match: codes are looked up without them.
    return m_code->text().trimmed();
}

QString MacroForm::text() const
{
    return m_text->text();
}

void MacroForm::takeSave()
{
    if (request() == Request::View) {
        TakeCancelled();
        return;
    }
    // A refused code keeps the form open with focus on the code entry; a false result from
    // TakeCompleted also puts focus back there.
    if (!checkCode()) {
        m_code->setFocus();
        return;
    }
    if (!TakeCompleted())
        m_code->setFocus();
}

// --- UpdateMacro -------------------------------------------------------------------------

UpdateMacro::UpdateMacro(ThreadContext& ctx, int32_t jobCode, const Macro& record, QWidget* parent)
    : MacroForm(QStringLiteral("UpdateMacro"), QStringLiteral("Update Matter Macro"), ctx, parent),
      m_jobCode(jobCode),
      m_record(record)
{}

UpdateMacro::~UpdateMacro() = default;

Level UpdateMacro::Init()
{
    if (MacroForm::Init() != Level::Done)
        return Level::Failed;
    // A new record comes primed from the macro file and is tied to the matter given to the
    // constructor; on change or view the record passed in is shown as it stands.
    if (request() == Request::Insert) {
        m_record = context().file<Macro>().prime();
        m_record.JobCode = m_jobCode;
    }
    showFields(m_record.MACROCODE, m_record.TEXT);
    return Level::Done;
}

bool UpdateMacro::checkCode()
{
    FileManager<Macro>& macros = context().file<Macro>();
    std::optional<Macro> same;
    // The lookup is by matter and code together, so the same code under another matter never
    // clashes; a failed read refuses the save.
    if (readFailed(macros.fetch(same, Macro::CodeKey, {m_record.JobCode, code()})))
        return false;
    // A hit carrying the record's own row id is the macro being changed keeping its code, and it
    // passes. For example, changing row 5 of matter 12 while keeping code ABC finds row 5 and goes
    // on, while row 9 already holding ABC for matter 12 is refused.
    if (same && same->zRow.id != m_record.zRow.id) {
        showMessage(QStringLiteral("Macro"),
                    QStringLiteral(
                        "This macro has already been defined for this matter, please enter a different macro"));
        return false;
    }
    FileManager<GlobalMacro>& globals = context().file<GlobalMacro>();
    std::optional<GlobalMacro> global;
    if (readFailed(globals.fetch(global, GlobalMacro::CodeKey, {code()})))
        return false;
    if (global) {
        const QString question = QStringLiteral("You have entered the macro code (") + code()
                                 + QStringLiteral(") which is already defined as a Global Macro.|"
                                                  "You can do this but the global macro will no longer be accessible "
                                                  "for this matter only.||Matter Macro :|")
                                 + text() + QStringLiteral("||Macro Text :|") + global->TEXT
                                 + QStringLiteral("||Use this macro code?");
        // The default button is No, so only an explicit Yes keeps a code that hides a global
        // macro; any other answer leaves the form open.
        if (ask(QStringLiteral("Continue?"), question, Icon::Exclamation, Button::Yes | Button::No, Button::No)
            != Button::Yes)
            return false;
    }
    return true;
}

Status UpdateMacro::collectChanges(ChangeSet& changes)
{
    // Working on a copy leaves m_record as it was until changesSaved replaces it with the record
    // the change set holds under m_ref.
    Macro r = m_record;
    r.MACROCODE = code();
    r.TEXT = text();
    m_ref = request() == Request::Insert ? changes.insert(r) : changes.update(r);
    return Status::ok();
}

void UpdateMacro::changesSaved(ChangeSet& changes)
{
    m_record = changes.record<Macro>(m_ref);
}

// --- UpdateGlobalMacro -------------------------------------------------------------------

UpdateGlobalMacro::UpdateGlobalMacro(ThreadContext& ctx, const GlobalMacro& record, QWidget* parent)
    : MacroForm(QStringLiteral("UpdateGlobalMacro"), QStringLiteral("Update Global Macros"), ctx, parent),
      m_record(record)
{}

UpdateGlobalMacro::~UpdateGlobalMacro() = default;

Level UpdateGlobalMacro::Init()
{
    if (MacroForm::Init() != Level::Done)
        return Level::Failed;
    if (request() == Request::Insert)
        m_record = context().file<GlobalMacro>().prime();
    showFields(m_record.MACROCODE, m_record.TEXT);
    return Level::Done;
}

bool UpdateGlobalMacro::checkCode()
{
    FileManager<GlobalMacro>& globals = context().file<GlobalMacro>();
    std::optional<GlobalMacro> same;
    // Global codes are looked up by code alone; as in the matter form, a hit on the record's own
    // row id passes.
    if (readFailed(globals.fetch(same, GlobalMacro::CodeKey, {code()})))
        return false;
    if (same && same->zRow.id != m_record.zRow.id) {
        showMessage(QStringLiteral("Macro"),
                    QStringLiteral("This macro has already been defined, please enter a different macro"));
        return false;
    }
    return true;
}

Status UpdateGlobalMacro::collectChanges(ChangeSet& changes)
{
    GlobalMacro r = m_record;
    r.MACROCODE = code();
    r.TEXT = text();
    m_ref = request() == Request::Insert ? changes.insert(r) : changes.update(r);
    return Status::ok();
}

void UpdateGlobalMacro::changesSaved(ChangeSet& changes)
{
    m_record = changes.record<GlobalMacro>(m_ref);
}

} // namespace zarn
