#pragma once

#include <functional>
#include <memory>

#include <QMutex>
#include <QString>
#include <QStringList>

#include "dictionary/FileManager.h"

namespace zarn {

// Completes what the user types from the texts of one field of one table
// (the standard texts of TextNote, say): LoadTexts reads them into a sorted
// list and Predict proposes the first of them that begins with the typed
// text, ignoring case, in its stored spelling.
//
// The list may belong to the caller (several windows sharing one); it is then
// filled and emptied here but never destroyed. Predict may run on another
// thread than LoadTexts: the list is guarded by a lock of its own.
class PredictiveTextClass {
public:
    // Longest text a proposal holds.
    static constexpr int kTextSize = 255;

    PredictiveTextClass();
    virtual ~PredictiveTextClass();
    PredictiveTextClass(const PredictiveTextClass&) = delete;
    PredictiveTextClass& operator=(const PredictiveTextClass&) = delete;

    // The table's file manager and the field of its record that holds one
    // text; queue: a list of the caller's to fill in place of one of our own.
    template <class T>
    void Init(FileManager<T>& fm, QString T::*textField, QStringList* queue = nullptr)
    {
        TEXTFM = &fm;
        m_readTexts = [&fm, textField](QStringList& texts) {
            std::vector<T> all;
            Status s = fm.readAll(all);
            for (const T& rec : all)
                texts << rec.*textField;
            return s;
        };
        useQueue(queue);
    }
    // Empties the list; destroys it unless it is the caller's.
    virtual void Kill();

    // Reads every record, in the order they were stored, and sorts the texts
    // ignoring case (a case-only tie in stored order of code points). A read
    // that failed keeps the texts as they were and answers the failure.
    [[nodiscard]] Status LoadTexts();
    // The first text (in sorted order) whose beginning equals typed without
    // its trailing blanks, ignoring case; blank when none does. For a blank
    // typed text, the first text of the list.
    QString Predict(const QString& typed) const;

    // The sorted texts (the caller's list when one was given).
    QStringList texts() const;

protected:
    FileManagerBase* TEXTFM = nullptr;
    QStringList* PREDICTIVETEXTQ = nullptr;
    bool USEOTHERQ = false;
    mutable QMutex QUEUELOCK;

private:
    void useQueue(QStringList* queue);

    std::function<Status(QStringList&)> m_readTexts;
    std::unique_ptr<QStringList> m_ownQueue;
};

} // namespace zarn
