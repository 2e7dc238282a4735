#include "framework/text/PredictiveTextClass.h"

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

void PredictiveTextClass::LoadTexts()
{
    if (!m_readTexts)
        return;
    // Read first and hold the lock only to swap: a reader on another thread
    // never waits for the data file.
    QStringList texts = m_readTexts();
    texts.sort();
    QMutexLocker lock(&QUEUELOCK);
    if (PREDICTIVETEXTQ)
        *PREDICTIVETEXTQ = std::move(texts);
}

QString PredictiveTextClass::Predict(const QString& typed) const
{
    const QString start = withoutTrailingBlanks(typed);
    QMutexLocker lock(&QUEUELOCK);
    if (!PREDICTIVETEXTQ || PREDICTIVETEXTQ->isEmpty())
        return {};
    if (start.isEmpty())
        return PREDICTIVETEXTQ->front().left(kTextSize);
    for (const QString& text : *PREDICTIVETEXTQ)
        if (text.startsWith(start, Qt::CaseInsensitive))
            return text.left(kTextSize);
    return {};
}

QStringList PredictiveTextClass::texts() const
{
    QMutexLocker lock(&QUEUELOCK);
    return PREDICTIVETEXTQ ? *PREDICTIVETEXTQ : QStringList();
}

} // namespace zarn
