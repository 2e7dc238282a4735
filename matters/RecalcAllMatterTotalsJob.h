#pragma once

#include <QObject>
#include <QString>

namespace zarn {

// Recomputes the totals of every matter of a data file with a context of its
// own, so it can run on a worker thread while the windows go on; reports
// each matter reached and the outcome by signals.
class RecalcAllMatterTotalsJob final : public QObject {
    Q_OBJECT

public:
    explicit RecalcAllMatterTotalsJob(const QString& dataFile, QObject* parent = nullptr);

public Q_SLOTS:
    void run();

Q_SIGNALS:
    void reached(const QString& matterName);
    // ok false: title and message say why the run stopped.
    void finished(bool ok, const QString& title, const QString& message);

private:
    QString m_dataFile;
};

} // namespace zarn
