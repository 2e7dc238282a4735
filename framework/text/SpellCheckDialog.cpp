/*
 * Shows a SpellingSession one misspelt word at a time. The constructor builds the form, wires each
 * answer button to the matching session call followed by answered, and shows the first word.
 * answered asks the session for the next misspelling and shows it, or accepts the dialog when none
 * is left; Cancel rejects it at once. showWord refills the context label, the change-to field and
 * the suggestion list for every word.
 */
#include "framework/text/SpellCheckDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zarn {

namespace {
// Characters of context shown on each side of the word.
constexpr qsizetype kContextChars = 60;
}

SpellCheckDialog::SpellCheckDialog(SpellingSession& session, const Misspelling& first, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    setWindowTitle(QStringLiteral("Spell Checking"));

    m_word = new QLineEdit(this);
    m_word->setReadOnly(true);
    m_word->setObjectName(QStringLiteral("word"));
    m_context = new QLabel(this);
    m_context->setTextFormat(Qt::RichText);
    m_context->setWordWrap(true);
    m_context->setMinimumWidth(360);
    m_changeTo = new QLineEdit(this);
    m_changeTo->setObjectName(QStringLiteral("changeTo"));
    m_suggestions = new QListWidget(this);
    m_suggestions->setObjectName(QStringLiteral("suggestions"));

    auto* form = new QFormLayout;
    auto* wordLabel = new QLabel(QStringLiteral("Not in &dictionary:"), this);
    auto* changeLabel = new QLabel(QStringLiteral("C&hange to:"), this);
    auto* suggestionsLabel = new QLabel(QStringLiteral("&Suggestions:"), this);
    wordLabel->setBuddy(m_word);
    changeLabel->setBuddy(m_changeTo);
    suggestionsLabel->setBuddy(m_suggestions);
    m_context->setAccessibleName(QStringLiteral("Context"));
    form->addRow(wordLabel, m_word);
    form->addRow(m_context);
    form->addRow(changeLabel, m_changeTo);
    form->addRow(suggestionsLabel, m_suggestions);

    auto* buttons = new QVBoxLayout;
    auto button = [&](const QString& text) {
        auto* b = new QPushButton(text, this);
        // No button takes the default on focus, so Enter goes to Change, set as the default below,
        // rather than to whichever button has focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* ignore = button(QStringLiteral("&Ignore"));
    QPushButton* ignoreAll = button(QStringLiteral("I&gnore All"));
    QPushButton* change = button(QStringLiteral("&Change"));
    QPushButton* changeAll = button(QStringLiteral("Change &All"));
    QPushButton* cancel = button(QStringLiteral("Cancel"));
    buttons->addStretch();
    change->setDefault(true);

    connect(ignore, &QPushButton::clicked, this, [this] {
        m_session.ignore();
        answered();
    });
    connect(ignoreAll, &QPushButton::clicked, this, [this] {
        m_session.ignoreAll();
        answered();
    });
    connect(change, &QPushButton::clicked, this, [this] {
        m_session.change(m_changeTo->text());
        answered();
    });
    connect(changeAll, &QPushButton::clicked, this, [this] {
        m_session.changeAll(m_changeTo->text());
        answered();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Picking a suggestion copies it into the change-to field, which is what Change and Change All
    // send.
    connect(m_suggestions, &QListWidget::currentTextChanged, m_changeTo, &QLineEdit::setText);
    connect(m_suggestions, &QListWidget::itemDoubleClicked, change, &QPushButton::click);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);

    showWord(first);
}

QString SpellCheckDialog::currentWord() const
{
    return m_word->text();
}

void SpellCheckDialog::showWord(const Misspelling& m)
{
    const QString& text = m_session.text();
    // Example: a 200-character text with the word at 100, length 5, gives from 40 and to 165, so
    // 60 characters on either side; near the ends the window is cut at 0 and at the text's size.
    const qsizetype from = qMax<qsizetype>(0, m.start - kContextChars);
    const qsizetype to = qMin(text.size(), m.start + m.length + kContextChars);
    // Each piece is HTML-escaped because the label shows rich text: a "<" in the text appears as
    // itself and only the word is bold.
    m_context->setText(text.mid(from, m.start - from).toHtmlEscaped() + QStringLiteral("<b>") + m.word.toHtmlEscaped()
                       + QStringLiteral("</b>")
                       + text.mid(m.start + m.length, to - m.start - m.length).toHtmlEscaped());
    m_word->setText(m.word);
    m_suggestions->clear();
    m_suggestions->addItems(m.suggestions);
    // With no suggestions the field starts as the word itself, so Change without editing keeps the
    // word as it was.
    m_changeTo->setText(m.suggestions.isEmpty() ? m.word : m.suggestions.first());
    if (!m.suggestions.isEmpty())
        m_suggestions->setCurrentRow(0);
    m_changeTo->setFocus();
}

void SpellCheckDialog::answered()
{
    if (const std::optional<Misspelling> m = m_session.next())
        showWord(*m);
    else
        accept();
}

} // namespace zarn
