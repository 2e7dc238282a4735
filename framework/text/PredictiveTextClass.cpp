#include "framework/text/PredictiveTextClass.h"

#include <algorithm>

#include <QMutexLocker>

namespace zarn {

namespace {

QString withoutTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace

PredictiveTextClass::PredictiveTextClass() = default;

PredictiveTextClass::~PredictiveTextClass() = default;

void PredictiveTextClass::useQueue(QStringList* queue)
{
    QMutexLocker lock(&QUEUELOCK);
    USEOTHERQ = queue != nullptr;
    if (USEOTHERQ) {
        m_ownQueue.reset();
        PREDICTIVETEXTQ = queue;
    } else {
        if (!m_ownQueue)
            m_ownQueue = std::make_unique<QStringList>();
        PREDICTIVETEXTQ = m_ownQueue.get();
    }
}

void PredictiveTextClass::Kill()
{
    QMutexLocker lock(&QUEUELOCK);
    if (PREDICTIVETEXTQ)
        PREDICTIVETEXTQ->clear();
    PREDICTIVETEXTQ = nullptr;
    m_ownQueue.reset();
    USEOTHERQ = false;
}

Status PredictiveTextClass::LoadTexts()
{
    if (!m_readTexts)
        return Status::ok();
    // Read first and hold the lock only to swap: a reader on another thread
    // never waits for the data file.
    QStringList texts;
    if (Status s = m_readTexts(texts); !s)
        return s;
    // Sorted as the key orders them, ignoring case, so that Predict can
    // search the list in halves.
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    QMutexLocker lock(&QUEUELOCK);
    if (PREDICTIVETEXTQ)
        *PREDICTIVETEXTQ = std::move(texts);
    return Status::ok();
}

QString PredictiveTextClass::Predict(const QString& typed) const
{
    const QString start = withoutTrailingBlanks(typed);
    QMutexLocker lock(&QUEUELOCK);
    if (!PREDICTIVETEXTQ || PREDICTIVETEXTQ->isEmpty())
        return {};
    if (start.isEmpty())
        return PREDICTIVETEXTQ->front().left(kTextSize);
    // Every text that begins with `start` sorts at or after it, and the
    // first of them is the first text not below it.
    const auto at = std::lower_bound(PREDICTIVETEXTQ->cbegin(), PREDICTIVETEXTQ->cend(), start,
                                     [](const QString& text, const QString& wanted) {
                                         return QString::compare(text, wanted, Qt::CaseInsensitive) < 0;
                                     });
    if (at != PREDICTIVETEXTQ->cend() && at->startsWith(start, Qt::CaseInsensitive))
        return at->left(kTextSize);
    return {};
}

QStringList PredictiveTextClass::texts() const
{
    QMutexLocker lock(&QUEUELOCK);
    return PREDICTIVETEXTQ ? *PREDICTIVETEXTQ : QStringList();
}

} // namespace zarn
