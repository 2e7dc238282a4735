#pragma once

#include <cstdint>

#include "diary/AppointmentSourceClass.h"
#include "dictionary/ThreadContext.h"
#include "framework/windows/AppWindowManager.h"

class QPushButton;
class QTreeWidget;

namespace zarn {

// The user's occurrences of the next 30 days, one a row by date and time,
// with the buttons that open the appointment form on them. No longer
// registered: the Diary window (diary/calendar/) stands under "Diary".
class DiaryOccurrenceList final : public AppWindowManager {
    Q_OBJECT

public:
    // `user`: whose diary; one not above 0 is user 1.
    explicit DiaryOccurrenceList(int32_t user);
    ~DiaryOccurrenceList() override;

    static constexpr int kDays = 30;

    Level Init() override;
    void Reset(bool force) override;

    int32_t user() const { return m_user; }
    QTreeWidget* list() const { return m_list; }
    // The occurrences as listed, in row order.
    const AppointmentInstanceQueue& occurrences() const { return m_rows; }
    // The row's texts, as shown: date, time, subject, location, type.
    QStringList rowText(int row) const;
    void selectRow(int row);

    // The buttons' work, on the selected occurrence.
    void newAppointment();
    void editAppointment();
    void copyAppointment();
    void deleteAppointment();

private:
    const AppointmentInstance* selected() const;
    bool fetchSelected(Appointment& out) const;
    void runForm(Request request, const Appointment& record, int32_t date, int32_t occurrenceDate, bool copy);
    void updateButtons();

    int32_t m_user;
    AppointmentSourceClass m_source;
    AppointmentInstanceQueue m_rows;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_delete = nullptr;
};

} // namespace zarn
