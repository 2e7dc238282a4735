#pragma once

#include "dictionary/tables/Fields.h"
#include "documents/editor/TemplateEditing.h"
#include "framework/windows/AppFormManager.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace zarn {

// "Format Variable": builds a date, time or number picture from choices,
// showing the picture and an example as they change. Every run starts from
// the initial choices.
class FormatVariable final : public AppFormManager {
    Q_OBJECT
public:
    FormatVariable(ThreadContext& ctx, bool tokenForm, QWidget* parent = nullptr);
    ~FormatVariable() override;

    // The picture built (in token form when asked); blank after Cancel.
    QString result() const { return m_result; }

    QComboBox* typeChoice() const { return m_type; }
    QComboBox* choice(const QString& objectName) const;
    QSpinBox* sizeEntry() const { return m_size; }
    QSpinBox* placesEntry() const { return m_places; }
    QLabel* pictureLabel() const { return m_picture; }
    QLabel* exampleLabel() const { return m_example; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QTabWidget* tabs() const { return m_tabs; }

private:
    void rebuild();
    void takeSave();

    bool m_tokenForm;
    PictureChoices m_choices;
    QString m_result;
    QComboBox* m_type;
    QTabWidget* m_tabs;
    QWidget* m_pages[3];
    QCheckBox* m_dateBlank;
    QCheckBox* m_timeBlank;
    QCheckBox* m_numberBlank;
    QSpinBox* m_size;
    QSpinBox* m_places;
    QLineEdit* m_symbol;
    QLabel* m_picture;
    QLabel* m_example;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

// Runs "Format Variable": the picture, or blank when cancelled.
QString LetterFormatVariable(ThreadContext& ctx, bool tokenForm, QWidget* parent = nullptr);

// "Letter Field": one record of the field catalogue. The request comes in the
// context's GlobalRequest (insert, change, delete, view); a name the
// catalogue already holds is refused by its unique key and the form stays
// open. Nothing else is checked.
class LetterUpdateField final : public AppFormManager {
    Q_OBJECT
public:
    LetterUpdateField(ThreadContext& ctx, const Fields& record, QWidget* parent = nullptr);
    ~LetterUpdateField() override;
    Level Init() override;

    const Fields& record() const { return m_record; }
    QLineEdit* nameEntry() const { return m_name; }
    QLineEdit* formulaEntry() const { return m_formula; }
    QLineEdit* formatEntry() const { return m_format; }
    QLineEdit* descriptionEntry() const { return m_description; }
    QPushButton* formatButton() const { return m_formatButton; }
    QPushButton* saveButton() const { return m_save; }

private:
    void chooseFormat();
    void save();

    Fields m_record;
    QLineEdit* m_name;
    QLineEdit* m_formula;
    QLineEdit* m_format;
    QLineEdit* m_description;
    QPushButton* m_formatButton;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

// Runs "Letter Field" for the catalogue's record `code` (none for an
// insert). A delete asks the list's standard question and removes the record
// without the form. Completed when something was written.
Response RunLetterUpdateField(ThreadContext& ctx, Request request, int32_t code, QWidget* parent = nullptr);

// Field maintenance needs right 1 of "Letters"; without it the user sees
// "Access Restricted".
bool mayEditFields();

} // namespace zarn
