#pragma once

#include <functional>

#include <QStringList>

#include "framework/windows/AppFormManager.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace zarn {

// "Set Letterhead": a two-page wizard that gives a chosen set of Word
// templates the headers, footers and default font of one example document.
// Page 1 chooses the example and what to copy; page 2 the templates, from
// "All Templates" (the ".dot" files of the folder) into "Templates to
// Change" (sorted, each once). It needs the access right of "Letters".
class LettersSetLetterhead final : public AppFormManager {
    Q_OBJECT

public:
    LettersSetLetterhead(ThreadContext& ctx, const QString& templatesFolder, QWidget* parent = nullptr);
    ~LettersSetLetterhead() override;

    Level Init() override;

    // How one template is changed; the default runs ApplyLetterhead behind
    // the "Changing Letterhead: Please Wait" window. True when it succeeded.
    using Apply =
        std::function<bool(const QString& templateFile, const QString& example, bool headers, bool footers, bool font)>;
    void setApply(Apply apply) { m_apply = std::move(apply); }

    void setExample(const QString& path);
    void setTemplateFolder(const QString& folder);
    QString templateFolder() const { return m_folder; }
    QStringList allTemplates() const;
    QStringList templatesToChange() const { return m_change; }
    // "Add to List" for the row of "All Templates", "Remove from List" for
    // the row of "Templates to Change".
    void addToList(int row);
    void addAllToList();
    void removeFromList(int row);
    // "Set Letterhead": checks, asks, then changes every template in the list.
    void setLetterhead();

    QCheckBox* headersBox() const { return m_headers; }
    QCheckBox* footersBox() const { return m_footers; }
    QCheckBox* fontBox() const { return m_font; }
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* setButton() const { return m_set; }
    QListWidget* allList() const { return m_all; }
    QListWidget* changeList() const { return m_toChange; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPage(int page);
    void chooseExample();
    void chooseFolder();
    void showExample();
    void showChangeList();

    QString m_folder;
    QString m_example;
    QStringList m_change;
    Apply m_apply;
    QStackedWidget* m_pages;
    QLineEdit* m_exampleShown;
    QCheckBox* m_headers;
    QCheckBox* m_footers;
    QCheckBox* m_font;
    QLineEdit* m_folderShown;
    QListWidget* m_all;
    QListWidget* m_toChange;
    QPushButton* m_previous;
    QPushButton* m_next;
    QPushButton* m_set;
};

// ApplyLetterhead for one template behind the "Changing Letterhead: Please
// Wait" window, which shows the example and the template being changed.
bool applyLetterheadWithWindow(ThreadContext& ctx, const QString& templateFile, const QString& example, bool headers,
                               bool footers, bool font, QWidget* parent);

} // namespace zarn
