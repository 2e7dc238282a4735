#pragma once

#include <QColor>

#include "diary/calendar/DiaryControlClass.h"

namespace zarn {

class ScheduleWidget;

// The schedule of one or more days side by side: one day, a week from its
// Sunday, or a whole month (28 to 31 columns, as many as the month has
// days), each occurrence a block coloured by its type and category.
class MultiDayDiaryControlClass : public DiaryControlClass {
public:
    MultiDayDiaryControlClass();
    ~MultiDayDiaryControlClass() override;

    // Init, then makes the schedule in `host` with its colours (as the
    // settings keep them) and time increment.
    virtual void Create(QWidget* host, int32_t user, int32_t* currentDate, AppWindowManager* windowManager,
                        QDateEdit* dateControl, QAbstractButton* newButton, QAbstractButton* editButton,
                        QAbstractButton* deleteButton, int32_t headerColour, int32_t backgroundColour,
                        int32_t primeTimeColour, int32_t nonPrimeColour, int32_t allDayColour, uint8_t timeIncrement);
    virtual void SetColumns(uint8_t columns, uint8_t virtualColumns);
    virtual void SetTimeIncrement(uint8_t minutes);
    // A type's block colour and a category's task-bar colour.
    virtual int32_t TypeColour(const QString& type);
    virtual int32_t CategoryColour(const QString& category);

    bool ShowDate() override;
    int32_t GetStartDate() const override;
    int32_t GetEndDate() const override;
    QString GetAppointmentKey(int key) const override;
    void ClearDisplay() override;
    void KeepDisplay() override;
    std::optional<int> displayVersion() const override;
    int32_t AddOccurrence(const DiaryOccurrence& o) override;
    std::shared_ptr<const PageModel> printPages() const override;

    int columns() const { return m_columns; }
    ScheduleWidget* schedule() const;
    // The date of a block's column; 0 for no such block.
    int32_t appointDate(int key) const;

protected:
    // A block's text and colours.
    void prepareOccurrence(DiaryOccurrence& o) override;

    int m_columns = 1;
};

} // namespace zarn
