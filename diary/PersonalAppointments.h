#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/tables/Appointment.h"

namespace zarn {

// One rule for every window that shows or copies an appointment: a user
// without the Diary right 16 sees a personal appointment only as "Personal".

// The Diary right that shows personal appointments.
constexpr int32_t kSeePersonal = 16;

// Whether the signed-on user holds that right.
bool signedOnUserSeesPersonal();
// Whether an appointment of `category` is masked for a user who does (or
// does not) see personal ones.
bool masksPersonal(const QString& category, bool seesPersonal);
// The appointment as that user sees it: "Personal", no location, no note.
Appointment maskedPersonal(Appointment a);

} // namespace zarn
