#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include <QDateTime>
#include <QString>

#include "office-control/Control.h"
#include "office-control/outlook/Item.h"
#include "office-control/outlook/Recurrence.h"

// The store control's appointment members: the appointment's properties by
// name, its recurrence pattern, its exceptions and single occurrences. The
// current appointment is the control's; these members may point it at one
// occurrence of its series (a regular one, or a moved or changed one, which
// lives as an override in the same resource), and hold the recurrence
// pattern of the appointment that was current when it was asked for.

namespace zarn::office::outlook {

class DavStore;

class AppointmentMembers {
public:
    explicit AppointmentMembers(DavStore& store);

    // Runs the member when it is one of these; the current appointment slot
    // is the control's.
    bool dispatch(std::string_view name, const Args& args, std::shared_ptr<Item>& current, Answer& answer);

    // SaveItem of an appointment: a series whose rule was refused is never rewritten.
    void checkSave(Item& item) const;
    // DeleteItem of an appointment that is an occurrence: deleted inside its
    // series (the caller then saves the item). False for a whole appointment.
    bool deleteOccurrence(std::shared_ptr<Item>& current);

private:
    QString getProperty(Item& item, const QString& name);
    bool setProperty(Item& item, const QString& name, const QString& value);
    bool getRecurrencePattern(const std::shared_ptr<Item>& current);
    bool clearRecurrencePattern(Item& item);
    QString getRecurrenceProperty(const QString& name);
    void setRecurrenceProperty(const std::shared_ptr<Item>& current, const QString& name, const QString& value);
    QString getExceptionProperty(std::shared_ptr<Item>& current, int instance, const QString& name);
    bool getAppointmentInstance(std::shared_ptr<Item>& current, const QString& entryDate);

    // The occurrence the current appointment stands for, when it is one.
    std::optional<QDateTime> occurrenceOf(const Item& item) const;
    void writePattern();
    QString boxTitle(const std::shared_ptr<Item>& current);
    // The exceptions of the held pattern's series, made once per change of its item.
    const std::vector<SeriesException>& patternExceptions();
    // The override of an occurrence (null when it has none); found among
    // those exceptions when the item is the held pattern's.
    icalcomponent* overrideOf(Item& item, const QDateTime& occurrence);

    DavStore& m_store;
    std::shared_ptr<Item> m_occurrenceItem;
    QDateTime m_occurrenceStart; // its original start
    std::shared_ptr<Item> m_patternItem;
    Pattern m_pattern;
    // A walk over the exceptions asks for each one by number.
    std::weak_ptr<Item> m_exceptionsItem;
    quint64 m_exceptionsRevision = 0;
    std::vector<SeriesException> m_exceptions;
};

} // namespace zarn::office::outlook
