/*
 * Reads and writes the program-wide settings as section/key text through UtilityClass.
 * ReadSystemSettings fills a SystemSettings through Reader, each key with its own default.
 * settingEntries turns the struct back into an ordered list for the caller to write. Both use the
 * same section and key names, so a key renamed in one must be renamed in the other. BackUpWhere is
 * packed into digits by backupWhereText and unpacked by readBackupWhere.
 */
#include "frame/settings/SystemSettings.h"

#include "frame/DataFileFolders.h"
#include "framework/utility/UtilityClass.h"

namespace zarn {

namespace {

const QString kConfig = QStringLiteral("Config");
const QString kDefaults = QStringLiteral("Defaults");
const QString kDiary = QStringLiteral("Diary");

// Flags are written as "1" or "0"; on() reads any non-zero number as true.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

struct Reader {
    const UtilityClass& u;
    QString text(const QString& section, const char* key, const QString& fallback = {}) const
    {
        return u.GetSetting(section, QLatin1String(key), fallback);
    }
    int32_t number(const QString& section, const char* key, int32_t fallback) const
    {
        bool ok = false;
        // The fallback is passed on as text and returned again when the trimmed value is no whole
        // number. For example, SMTPPORT " 587 " gives 587, and "abc" gives 25.
        const int32_t v = text(section, key, QString::number(fallback)).trimmed().toInt(&ok);
        return ok ? v : fallback;
    }
    bool on(const QString& section, const char* key, bool fallback) const
    {
        // The bool fallback becomes 0 or 1 for number(), so "2" reads as on and "x" reads as the
        // fallback.
        return number(section, key, fallback) != 0;
    }
    // Reads four [Config] keys built from the prefix. "AT" gives ATFont, ATSize, ATColour and
    // ATStyle, and the numeric ones are 0 when missing or unreadable.
    FontSetting font(const char* prefix) const
    {
        const QString p = QLatin1String(prefix);
        FontSetting f;
        f.face = u.GetSetting(kConfig, p + QStringLiteral("Font"));
        const auto n = [&](const char* what) {
            bool ok = false;
            const int32_t v = u.GetSetting(kConfig, p + QLatin1String(what), QStringLiteral("0")).trimmed().toInt(&ok);
            return ok ? v : 0;
        };
        f.size = n("Size");
        f.colour = n("Colour");
        f.style = n("Style");
        return f;
    }
};

// Writes the same four keys font() reads, so a font written here reads back unchanged.
void addFont(std::vector<SettingEntry>& out, const char* prefix, const FontSetting& f)
{
    const QString p = QLatin1String(prefix);
    out.push_back({kConfig, p + QStringLiteral("Font"), f.face});
    out.push_back({kConfig, p + QStringLiteral("Size"), QString::number(f.size)});
    out.push_back({kConfig, p + QStringLiteral("Colour"), QString::number(f.colour)});
    out.push_back({kConfig, p + QStringLiteral("Style"), QString::number(f.style)});
}

} // namespace

const std::array<int32_t, 7>& defaultDiaryColours()
{
    // Kept in the same order as diaryColourKeys, so index i of one belongs to index i of the
    // other.
    static const std::array<int32_t, 7> colours{15178884, 15198166, 8165599, 12706021, 7596031, 13029029, 16229830};
    return colours;
}

const std::array<const char*, 7>& diaryColourKeys()
{
    static const std::array<const char*, 7> keys{"Conferences", "Meeting",  "CourtDates", "Preparation",
                                                 "PhoneCall",   "Reminder", "TypeOther"};
    return keys;
}

// Digits come in a fixed order whatever was ticked first: the data folder plus e-mail gives "03",
// and nothing ticked gives "".
QString backupWhereText(const SystemSettings& s)
{
    QString where;
    if (s.BACKUPDATADIR)
        where += QLatin1Char('0');
    if (s.BACKUPOTHERDIR)
        where += QLatin1Char('1');
    if (s.BACKUPCDDIR)
        where += QLatin1Char('2');
    if (s.BACKUPEMAIL)
        where += QLatin1Char('3');
    return where;
}

// Each flag is set by searching for its digit, so "30" reads like "03", other characters are
// ignored and an empty text clears all four.
void readBackupWhere(const QString& text, SystemSettings& s)
{
    s.BACKUPDATADIR = text.contains(QLatin1Char('0'));
    s.BACKUPOTHERDIR = text.contains(QLatin1Char('1'));
    s.BACKUPCDDIR = text.contains(QLatin1Char('2'));
    s.BACKUPEMAIL = text.contains(QLatin1Char('3'));
}

SystemSettings ReadSystemSettings(const UtilityClass& utility, const QString& applicationFolder)
{
    const Reader r{utility};
    SystemSettings s;
    s.BACKUPONEXIT = r.on(kConfig, "BackupOnExit", true);
    s.BACKUPTEMPLATES = r.on(kConfig, "BackupTemplates", true);
    // A missing key reads as "0", a copy in the data file's folder only. A key present but empty
    // ticks nothing.
    readBackupWhere(r.text(kConfig, "BackUpWhere", QStringLiteral("0")), s);
    s.DONTUSEMYEMAILPROGRAM = r.on(kConfig, "BackUpSendDirectly", false);
    s.SMTPSERVER = r.text(kConfig, "BackUpSMTPServer");
    s.SMTPPORT = r.number(kConfig, "BackUpSMTPPort", 25);
    s.SMTPUSERNAME = r.text(kConfig, "BackUpSMTPUserName");
    s.SMTPFROM = r.text(kConfig, "BackUpSMTPFrom");
    s.BACKUPDIRECTORY = r.text(kConfig, "BackUpDirectory");
    s.EMAILADDRESS = r.text(kConfig, "BackUpEmail");
    // The folders come through the data-file folder helpers, which are given the program folder,
    // rather than through Reader.
    s.LETTERDIRECTORY = DocumentsFolderSetting(utility, applicationFolder);
    s.TEMPLATEDIRECTORY = TemplatesFolderSetting(utility, applicationFolder);
    s.additionalTextFont = r.font("AT");
    s.listFont = r.font("List");
    s.MOUSEOVER = r.on(kConfig, "MouseOver", true);
    s.SWAPIMAGES = r.on(kConfig, "SwapImages", false);
    s.FLATBUTTONS = r.on(kConfig, "UseFlatButtons", false);
    s.CHECKREMINDERS = r.on(kConfig, "CheckReminders", true);
    s.UseWord2007 = r.text(kConfig, "UseWord2007", QStringLiteral("0"));
    s.USEWALLPAPER = r.text(kDefaults, "UseWallpaper", QStringLiteral("Default"));
    s.WALLPAPER = r.text(kDefaults, "Wallpaper");
    s.WALLPAPERSTATE = r.text(kDefaults, "WallpaperState", QStringLiteral("Tile"));
    s.BACKGROUND = r.number(kDefaults, "Background", -1);
    // Both arrays hold seven items, so diaryColours.size() indexes the keys and defaults alike.
    for (std::size_t i = 0; i < s.diaryColours.size(); ++i)
        s.diaryColours[i] = r.number(kDiary, diaryColourKeys()[i], defaultDiaryColours()[i]);
    s.TIMEINCREMENT = r.number(kDiary, "TimeIncrement", 30);
    // Only the first character is kept: "Hours" becomes "H".
    s.QUANTITYTYPE = r.text(kDefaults, "QuantityType", QStringLiteral("X")).left(1);
    return s;
}

// Every call returns the same 38 entries in the same order, whatever the values.
// SaveSystemSettings relies on this when it puts back entry i from the i-th entry built from the
// settings as read.
std::vector<SettingEntry> settingEntries(const SystemSettings& s)
{
    std::vector<SettingEntry> out{
        {kConfig, QStringLiteral("BackupOnExit"), flag(s.BACKUPONEXIT)},
        {kConfig, QStringLiteral("BackupTemplates"), flag(s.BACKUPTEMPLATES)},
        {kConfig, QStringLiteral("BackUpWhere"), backupWhereText(s)},
        {kConfig, QStringLiteral("BackUpSendDirectly"), flag(s.DONTUSEMYEMAILPROGRAM)},
        {kConfig, QStringLiteral("BackUpSMTPServer"), s.SMTPSERVER},
        {kConfig, QStringLiteral("BackUpSMTPPort"), QString::number(s.SMTPPORT)},
        {kConfig, QStringLiteral("BackUpSMTPUserName"), s.SMTPUSERNAME},
        {kConfig, QStringLiteral("BackUpSMTPFrom"), s.SMTPFROM},
        {kConfig, QStringLiteral("BackUpDirectory"), s.BACKUPDIRECTORY},
        {kConfig, QStringLiteral("BackUpEmail"), s.EMAILADDRESS},
        {kDefaults, QStringLiteral("Documentpath"), s.LETTERDIRECTORY},
        {kDefaults, QStringLiteral("Templatepath5"), s.TEMPLATEDIRECTORY},
    };
    addFont(out, "AT", s.additionalTextFont);
    addFont(out, "List", s.listFont);
    out.insert(out.end(), {
                              {kConfig, QStringLiteral("MouseOver"), flag(s.MOUSEOVER)},
                              {kConfig, QStringLiteral("SwapImages"), flag(s.SWAPIMAGES)},
                              {kConfig, QStringLiteral("UseFlatButtons"), flag(s.FLATBUTTONS)},
                              {kConfig, QStringLiteral("CheckReminders"), flag(s.CHECKREMINDERS)},
                              {kConfig, QStringLiteral("UseWord2007"), s.UseWord2007},
                              {kDefaults, QStringLiteral("UseWallpaper"), s.USEWALLPAPER},
                              {kDefaults, QStringLiteral("Wallpaper"), s.WALLPAPER},
                              {kDefaults, QStringLiteral("WallpaperState"), s.WALLPAPERSTATE},
                              {kDefaults, QStringLiteral("Background"), QString::number(s.BACKGROUND)},
                          });
    for (std::size_t i = 0; i < s.diaryColours.size(); ++i)
        out.push_back({kDiary, QLatin1String(diaryColourKeys()[i]), QString::number(s.diaryColours[i])});
    out.push_back({kDiary, QStringLiteral("TimeIncrement"), QString::number(s.TIMEINCREMENT)});
    // Trimmed again so the written value is at most one character, even if the struct was edited
    // after reading.
    out.push_back({kDefaults, QStringLiteral("QuantityType"), s.QUANTITYTYPE.left(1)});
    return out;
}

} // namespace zarn
