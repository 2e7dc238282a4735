#include "datafile/CreateDataFile.h"

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "datafile/DefaultRecords.h"
#include "datafile/LifecycleServices.h"
#include "datafile/SideFiles.h"
#include "dictionary/Schema.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kTitle = QStringLiteral("Create Data File");

// A name beside `target` that no file has, for building the new file under.
QString buildingName(const QString& target, QString& error)
{
    QTemporaryFile reserve(partialFileTemplate(target));
    if (!reserve.open()) {
        error = reserve.errorString();
        return {};
    }
    const QString name = reserve.fileName();
    reserve.close();
    reserve.remove();
    return name;
}

struct SeedStep {
    const char* status; // null: the status line stays as it is
    Status (*run)(ThreadContext&);
};

// Writes the default records into the file being built, in one transaction,
// and gathers the planner's statistics of what it holds.
Status seed(const QString& path)
{
    static const SeedStep steps[] = {
        {"Adding Account Records", &AddAccountRecords},
        {"Add Email Records", &AddEmailRecords},
        {"Add Kit Records", &AddKitRecords},
        {nullptr, &AddLookupRecords},
        {"Add System Record", &AddSystemRecord},
        {"Add Text Note Records", &AddTextNoteRecords},
        {"Add Version Record", &AddVersionRecord},
    };
    ThreadContext ctx(path);
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    for (const SeedStep& step : steps) {
        if (step.status)
            showProgress(ProgressWindow::Creating, QString::fromUtf8(step.status));
        if (Status s = step.run(ctx); !s)
            return s;
    }
    if (Status s = tx.commit(); !s)
        return s;
    return schema::gatherStatistics(ctx);
}

uint8_t createNewFile(QString& fileName)
{
    QString name = fileName.trimmed();
    if (name.isEmpty()) {
        paths::ensureFolder(paths::defaultDataFileFolder());
        name = prompt().chooseFile({.kind = FileChoice::Kind::Save,
                                    .title = kTitle,
                                    .path = paths::defaultDataFileFolder(),
                                    .filter = QStringLiteral("Zarn Files (*.ZRN *.zrn)")});
        if (name.isEmpty())
            return 0;
    }
    if (name.right(4).toUpper() != QLatin1String(".ZRN"))
        name += QStringLiteral(".ZRN");
    fileName = name;

    if (QFileInfo::exists(name)) {
        showMessage(kTitle,
                    QStringLiteral("The data file ") + name
                        + QStringLiteral(" already exists, so it cannot be recreated!"),
                    Icon::Information);
        return 0;
    }
    // A "-wal" of an earlier file of this name would be applied to the new one.
    if (const QString side = sideFileBeside(name); !side.isEmpty()) {
        showMessage(kTitle,
                    QStringLiteral("The data file ") + name + QStringLiteral(" cannot be created: the file ") + side
                        + QStringLiteral(" of an earlier data file of that name still lies beside it.|Move it away, "
                                         "or choose another name."),
                    Icon::Information);
        return 0;
    }

    showProgress(ProgressWindow::Creating, QStringLiteral("Creating Tables"));
    auto fail = [&](const QString& text, const QString& building) {
        if (!building.isEmpty())
            removeWithSideFiles(building);
        endProgress(ProgressWindow::Creating);
        showMessage(kTitle, text, Icon::Information);
        return uint8_t(0);
    };

    removeStalePartialFiles(QFileInfo(name).absolutePath(), name);
    QString error;
    const QString building = buildingName(name, error);
    if (building.isEmpty())
        return fail(QStringLiteral("Could not create Account Table : ") + error, {});
    // Every table is made in one transaction, so a failure leaves none of them,
    // starting with the first.
    if (Status s = schema::createDataFile(building); !s)
        return fail(QStringLiteral("Could not create Account Table : ") + s.message, building);
    // Client data and password hashes are for the owner's eyes only; SQLite
    // gives the "-wal" and "-shm" of later connections the same mode.
    if (!QFile::setPermissions(building, QFile::ReadOwner | QFile::WriteOwner))
        return fail(QStringLiteral("The data file ") + name + QStringLiteral(" could not be made private."), building);
    if (Status s = seed(building); !s)
        return fail(QStringLiteral("The data file ") + name + QStringLiteral(" could not be created: ") + s.message,
                    building);
    // The last connection has closed, so the write-ahead log is back in the file.
    if (!sideFileBeside(building).isEmpty())
        return fail(QStringLiteral("The data file ") + name + QStringLiteral(" could not be completed."), building);
    if (!QFile::rename(building, name))
        return fail(QStringLiteral("The data file ") + name + QStringLiteral(" could not be created: ")
                        + QStringLiteral("it could not be moved into place."),
                    building);
    endProgress(ProgressWindow::Creating);
    return 1;
}

} // namespace

uint8_t CreateDataFile(QString& fileName, uint8_t mode)
{
    if (mode == uint8_t(CreateMode::NewFile))
        return createNewFile(fileName);
    ThreadContext ctx;
    return CreateDataFile(ctx, mode);
}

uint8_t CreateDataFile(ThreadContext& ctx, uint8_t mode)
{
    Status s;
    switch (CreateMode(mode)) {
    case CreateMode::Accounts: s = AddAccountRecords(ctx); break;
    case CreateMode::EmailTemplates: s = AddEmailRecords(ctx); break;
    case CreateMode::Packs: s = AddKitRecords(ctx); break;
    case CreateMode::StandardTexts: s = AddTextNoteRecords(ctx); break;
    case CreateMode::Lookups: s = AddLookupRecords(ctx); break;
    case CreateMode::LabelTemplates: s = AddLabelTemplateRecords(ctx); break;
    case CreateMode::NewFile:
    case CreateMode::Nothing:
    default: break;
    }
    return s ? 1 : 0;
}

} // namespace zarn
