/*
 * Supplies the conversion's progress windows by installing four callbacks in ConversionServices.
 * Each window is made on the first progress call and kept in a function-local QPointer; every
 * later call updates it, shows it if hidden and raises it. The matching End call closes and
 * deletes it, after which the QPointer reads null and the next progress call makes a new window.
 * Neither window has a close button, so only its End call takes it down.
 */
#include "conversion/windows/ConvertingDatabase.h"

#include <algorithm>

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "conversion/engine/ConversionServices.h"
#include "ledger/posting/JournalRebuild.h"

namespace zarn {

namespace {

class ConvertingDatabase : public QDialog {
public:
    ConvertingDatabase()
    {
        setWindowTitle(QStringLiteral("Converting Database"));
        setObjectName(QStringLiteral("ConvertingDatabase"));
        // Without the close button the user cannot dismiss the window while a table converts.
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        auto* v = new QVBoxLayout(this);
        for (const char* line : {"The program needs to convert a database so that additional",
                                 "functionality will now work.", "Please wait! This may take some time."})
            v->addWidget(new QLabel(QString::fromLatin1(line), this));
        m_text = new QLabel(this);
        m_text->setAccessibleName(QStringLiteral("Table being converted"));
        v->addSpacing(6);
        v->addWidget(m_text);
        m_bar = new QProgressBar(this);
        // percent is taken as a value from 0 to 100.
        m_bar->setRange(0, 100);
        m_bar->setAccessibleName(QStringLiteral("Progress"));
        v->addWidget(m_bar);
        auto* counts = new QGridLayout;
        counts->addWidget(new QLabel(QStringLiteral("Records Processed :"), this), 0, 0);
        m_processed = new QLabel(this);
        m_processed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        counts->addWidget(m_processed, 0, 1);
        counts->addWidget(new QLabel(QStringLiteral("of"), this), 0, 2);
        m_total = new QLabel(this);
        m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        counts->addWidget(m_total, 0, 3);
        counts->setColumnStretch(4, 1);
        v->addLayout(counts);
        setMinimumWidth(420);
    }

    void show(const ConversionProgress& p)
    {
        // At most 50 characters of the text are shown.
        m_text->setText(p.text.left(50));
        m_bar->setValue(p.percent);
        m_processed->setText(QString::number(p.processed));
        m_total->setText(QString::number(p.total));
        if (!isVisible())
            QDialog::show();
        // raise() on every update brings the window back above others.
        raise();
    }

private:
    QLabel* m_text;
    QProgressBar* m_bar;
    QLabel* m_processed;
    QLabel* m_total;
};

QPointer<ConvertingDatabase>& window()
{
    // A local static gives one window pointer for the program, which is created only on first use.
    static QPointer<ConvertingDatabase> w;
    return w;
}

// The journal's repair, which the conversion runs once its tables are done:
// the entry being posted again, and how many of them.
class UpdateJournalWindow : public QDialog {
public:
    UpdateJournalWindow()
    {
        setWindowTitle(QStringLiteral("Update Journal"));
        setObjectName(QStringLiteral("UpdateJournal"));
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        auto* v = new QVBoxLayout(this);
        m_text = new QLabel(QStringLiteral("Updating Journal #"), this);
        m_text->setAccessibleName(QStringLiteral("Entry being posted"));
        v->addWidget(m_text);
        m_bar = new QProgressBar(this);
        m_bar->setAccessibleName(QStringLiteral("Progress"));
        v->addWidget(m_bar);
        setMinimumWidth(320);
    }

    void show(const JournalProgress& p)
    {
        m_text->setText(p.prompt + QLatin1Char(' ') + p.text);
        // A total of 0 would make the range 0..0, which QProgressBar draws as a busy indicator;
        // with at least 1, an empty run shows 0 of 1.
        m_bar->setRange(0, std::max(1, p.total));
        m_bar->setValue(p.done);
        if (!isVisible())
            QDialog::show();
        raise();
    }

private:
    QLabel* m_text;
    QProgressBar* m_bar;
};

QPointer<UpdateJournalWindow>& journalWindow()
{
    static QPointer<UpdateJournalWindow> w;
    return w;
}

} // namespace

void installConvertingDatabaseWindow()
{
    ConversionServices& s = conversionServices();
    s.ShowProgress = [](const ConversionProgress& p) {
        if (!window())
            window() = new ConvertingDatabase;
        window()->show(p);
    };
    s.EndProgress = [] {
        if (window()) {
            window()->close();
            // Deleting the QPointer's object resets the QPointer to null, ready for the next
            // ShowProgress.
            delete window().data();
        }
    };
    s.ShowJournalProgress = [](const JournalProgress& p) {
        if (!journalWindow())
            journalWindow() = new UpdateJournalWindow;
        journalWindow()->show(p);
    };
    s.EndJournalProgress = [] {
        if (journalWindow()) {
            journalWindow()->close();
            delete journalWindow().data();
        }
    };
}

} // namespace zarn
