#pragma once

#include <vector>

#include "documents/maintenance/TemplateMigration.h"
#include "framework/windows/AppFormManager.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace zarn {

// "Migrate Templates": copies Word templates from a source folder (the
// earlier version's, or the program's own) into the practice's template
// folder. A template the destination lacks is marked green to be copied; one
// it has is marked red to be replaced after a backup copy beside it.
class LettersTemplateMigrator final : public AppFormManager {
    Q_OBJECT

public:
    explicit LettersTemplateMigrator(ThreadContext& ctx, QWidget* parent = nullptr);
    ~LettersTemplateMigrator() override;

    Level Init() override;

    void setSourceFolder(const QString& folder);
    void setDestinationFolder(const QString& folder);
    QString sourceFolder() const { return m_sourceFolder; }
    QString destinationFolder() const { return m_destinationFolder; }
    const std::vector<MigrationRow>& sourceRows() const { return m_source; }
    const std::vector<MigrationRow>& destinationRows() const { return m_destination; }
    QString description() const;

    // The buttons, on the highlighted rows of either list.
    void addTemplate(int sourceRow);
    void removeTemplate(int destinationRow);
    void addNewTemplates();
    void migrate();
    // "Close": records that the open data file's templates were migrated.
    void takeClose();

    QTreeWidget* sourceList() const { return m_sourceList; }
    QTreeWidget* destinationList() const { return m_destinationList; }

private:
    void showLists();
    void chooseFolder(bool source);

    QString m_sourceFolder;
    QString m_destinationFolder;
    std::vector<MigrationRow> m_source;
    std::vector<MigrationRow> m_destination;
    QLabel* m_description;
    QLineEdit* m_sourceShown;
    QLineEdit* m_destinationShown;
    QTreeWidget* m_sourceList;
    QTreeWidget* m_destinationList;
};

} // namespace zarn
