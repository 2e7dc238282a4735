#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QString>

#include "platform/Status.h"

namespace zarn {

class UtilityClass;

// A font as the settings keep it: face, size in points, colour (a Windows
// value, blue in the high byte) and style (weight | 4096 italic | 8192
// underline | 16384 strike-out).
struct FontSetting {
    QString face;
    int32_t size = 0;
    int32_t colour = 0;
    int32_t style = 0;
    friend bool operator==(const FontSetting&, const FontSetting&) = default;
};

// The program-wide settings of the settings form, as kept in "zarn.ini". The
// backup SMTP password is not among them: it lives in the secrets file.
struct SystemSettings {
    // Backup.
    bool BACKUPONEXIT = true;
    bool BACKUPTEMPLATES = true;
    bool BACKUPDATADIR = true;   // "0" of BackUpWhere: a copy in the data file's folder
    bool BACKUPOTHERDIR = false; // "1": a copy in BACKUPDIRECTORY
    bool BACKUPCDDIR = false;    // "2": the CD-burning folder, which Linux has not; kept as read
    bool BACKUPEMAIL = false;    // "3": sent to EMAILADDRESS
    bool DONTUSEMYEMAILPROGRAM = false;
    QString SMTPSERVER;
    int32_t SMTPPORT = 25;
    QString SMTPUSERNAME;
    QString SMTPFROM;
    QString BACKUPDIRECTORY;
    QString EMAILADDRESS;
    // Folders.
    QString LETTERDIRECTORY;
    QString TEMPLATEDIRECTORY;
    // Appearance.
    FontSetting additionalTextFont;
    FontSetting listFont;
    bool MOUSEOVER = true;
    bool SWAPIMAGES = false;
    bool FLATBUTTONS = false;
    bool CHECKREMINDERS = true;
    QString UseWord2007 = QStringLiteral("0"); // no control; written back as read
    QString USEWALLPAPER = QStringLiteral("Default");
    QString WALLPAPER;
    QString WALLPAPERSTATE = QStringLiteral("Tile");
    int32_t BACKGROUND = -1;
    // Diary.
    std::array<int32_t, 7> diaryColours{};
    int32_t TIMEINCREMENT = 30;
    QString QUANTITYTYPE = QStringLiteral("X");

    friend bool operator==(const SystemSettings&, const SystemSettings&) = default;
};

// The diary's meeting-type colours when none are set: conferences, meetings,
// court dates, preparation, phone calls, reminders, other.
const std::array<int32_t, 7>& defaultDiaryColours();
// Their keys in [Diary], in the same order.
const std::array<const char*, 7>& diaryColourKeys();

// [Config] BackUpWhere: one digit per destination that is ticked, in the order
// 0, 1, 2, 3 ("03" for the same folder and e-mail), empty when none is. A
// value is read by looking for each digit anywhere in it.
QString backupWhereText(const SystemSettings& s);
void readBackupWhere(const QString& text, SystemSettings& s);

// The settings as stored, each missing one at its default. The default
// folders lie under the program folder `applicationFolder`.
SystemSettings ReadSystemSettings(const UtilityClass& utility, const QString& applicationFolder);

// One setting to write, numbers as decimal text.
struct SettingEntry {
    QString section;
    QString key;
    QString value;
};
// Every setting of the form, in the order they are written.
std::vector<SettingEntry> settingEntries(const SystemSettings& s);

} // namespace zarn
