/*
 * Decides whether the signed-on user may see personal appointments, and blanks their details
 * otherwise.
 */
#include "diary/PersonalAppointments.h"

#include "framework/security/AccessRightsClass.h"

namespace zarn {

bool signedOnUserSeesPersonal()
{
    return (GlobalSecurity().GetPermissions(Area::Diary) & kSeePersonal) != 0;
}

bool masksPersonal(const QString& category, bool seesPersonal)
{
    // Only the exact, case-sensitive text "Personal" matches, after trimming.
    return !seesPersonal && category.trimmed() == QLatin1String("Personal");
}

Appointment maskedPersonal(Appointment a)
{
    a.SUBJECT = QStringLiteral("Personal");
    a.LOCATION.clear();
    a.Note.clear();
    return a;
}

} // namespace zarn
