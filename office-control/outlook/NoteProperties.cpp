/*
 * Reads and writes a note's properties by name, over the item's main iCalendar component.
 * noteProperty answers fixed values for Class, DownloadState, IsConflict and MarkForDownload, and
 * takes the rest from component properties or the item's own state. Any name it does not handle
 * gives an empty string. setNoteProperty first builds a change from the value, then applies it to
 * the main component inside item.edit and stamps the change. isNoteReadName and isNoteWriteName
 * let a caller check a name before either call.
 */
#include "office-control/outlook/NoteProperties.h"

#include <libical/ical.h>

#include <QRegularExpression>

#include "office-control/outlook/IcalText.h"
#include "office-control/outlook/Item.h"
#include "office-control/outlook/PropertyValues.h"
#include "office-control/outlook/VCard.h"

namespace zarn::office::outlook {

namespace {

constexpr int kNoteClass = 44;
constexpr int kYellow = 3;   // the colour of a new note
constexpr int kFullItem = 1; // the whole note is here, not only its header

// EntryID, Folder and Parent are readable names, but noteProperty gives an empty string for them.
const char* const kReadNames[] = {"Body",          "Categories",   "Class",  "Color",           "CreationTime",
                                  "DownloadState", "EntryID",      "Folder", "Height",          "IsConflict",
                                  "ModifiedDate",  "ModifiedTime", "Left",   "MarkForDownload", "MessageClass",
                                  "Parent",        "Saved",        "Size",   "Subject",         "Top",
                                  "Width"};
const char* const kWriteNames[] = {"Body", "Categories", "Height", "Left", "MessageClass", "Top", "Width"};

// A linear, case-sensitive comparison against each Latin-1 name in the table.
template <size_t N>
bool among(const char* const (&names)[N], const QString& name)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// The X-ZARN property of a number of the note's window.
const char* geometryProperty(const QString& name)
{
    // Only the four window numbers map to an X-ZARN property; any other name gives null, which the
    // callers use as the test for "not a geometry name".
    if (name == QLatin1String("Height"))
        return "X-ZARN-HEIGHT";
    if (name == QLatin1String("Left"))
        return "X-ZARN-LEFT";
    if (name == QLatin1String("Top"))
        return "X-ZARN-TOP";
    if (name == QLatin1String("Width"))
        return "X-ZARN-WIDTH";
    return nullptr;
}

QString firstLine(const QString& body)
{
    // The text up to the first CR or LF, trimmed: "Buy milk \r\nand eggs" gives "Buy milk". A body
    // with no line break gives all of it, trimmed.
    return body.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0).trimmed();
}

QString numberOr(icalcomponent* c, const char* name, int otherwise)
{
    bool ok = false;
    // Missing or non-numeric text falls back to `otherwise`, so a note without X-ZARN-COLOR reads
    // as kYellow (3).
    const int n = icalText(c, name).toInt(&ok);
    return numberText(ok ? n : otherwise);
}

} // namespace

bool isNoteReadName(const QString& name)
{
    return among(kReadNames, name);
}

bool isNoteWriteName(const QString& name)
{
    return among(kWriteNames, name);
}

QString noteProperty(const Item& item, const QString& name)
{
    icalcomponent* c = componentOf(item);
    const auto is = [&](const char* n) { return name == QLatin1String(n); };
    if (is("Body"))
        return icalText(c, "DESCRIPTION");
    if (is("Categories")) {
        // One name a value, as read; a "," or ";" in a name goes out escaped.
        QStringList all;
        // Blank values are dropped and the others trimmed before they are joined.
        for (const QString& v : icalTexts(c, "CATEGORIES"))
            if (!v.trimmed().isEmpty())
                all << v.trimmed();
        return QString::fromUtf8(vcard::joinComponents(all, ", "));
    }
    if (is("Class"))
        return numberText(kNoteClass);
    if (is("Color"))
        return numberOr(c, "X-ZARN-COLOR", kYellow);
    if (is("CreationTime"))
        return dateTimeText(icalStamp(c, ICAL_CREATED_PROPERTY));
    if (is("DownloadState"))
        return numberText(kFullItem);
    if (const char* g = geometryProperty(name))
        return numberOr(c, g, 0);
    if (is("IsConflict"))
        return yesNoText(false);
    if (is("ModifiedDate"))
        return dateText(icalStamp(c, ICAL_LASTMODIFIED_PROPERTY).date());
    if (is("ModifiedTime"))
        return timeText(icalStamp(c, ICAL_LASTMODIFIED_PROPERTY).time());
    if (is("MarkForDownload"))
        return numberText(0);
    if (is("MessageClass")) {
        const QString v = icalText(c, "X-ZARN-MESSAGECLASS");
        // A missing or empty X-ZARN-MESSAGECLASS reads as IPM.StickyNote.
        return v.isEmpty() ? QStringLiteral("IPM.StickyNote") : v;
    }
    if (is("Saved"))
        return yesNoText(!item.isNew() && !item.hasWrites());
    if (is("Size"))
        return numberText(item.data().size());
    if (is("Subject")) {
        const QString s = icalText(c, "SUMMARY");
        // Without a SUMMARY, the subject is the body's first line.
        return s.isEmpty() ? firstLine(icalText(c, "DESCRIPTION")) : s;
    }
    return {};
}

void setNoteProperty(Item& item, const QString& name, const QString& value)
{
    componentOf(item);
    std::function<void(icalcomponent*)> change;
    if (name == QLatin1String("Body")) {
        // Writing Body also rewrites SUMMARY, so Subject keeps following the body's first line.
        change = [=](icalcomponent* c) {
            setIcalText(c, "DESCRIPTION", value);
            setIcalText(c, "SUMMARY", firstLine(value));
        };
    } else if (name == QLatin1String("Categories")) {
        // Names split at "," or ";" unless escaped with "\\", as they are read.
        QStringList list;
        for (const QString& one : vcard::components(value.toUtf8(), ",;"))
            if (!one.trimmed().isEmpty())
                list << one.trimmed();
        change = [=](icalcomponent* c) { setIcalTexts(c, "CATEGORIES", list); };
    } else if (const char* g = geometryProperty(name)) {
        // The value is converted before item.edit runs, so the edit itself only stores the
        // number's text.
        const int n = parseNumber(value);
        change = [=](icalcomponent* c) { setIcalText(c, g, numberText(n)); };
    } else if (name == QLatin1String("MessageClass")) {
        change = [=](icalcomponent* c) { setIcalText(c, "X-ZARN-MESSAGECLASS", value); };
    } else {
        // A name with no writer here returns without editing the item.
        return;
    }
    item.edit([change](Item& it) {
        // An item without a main component is left as it is, and no change is stamped.
        if (icalcomponent* c = it.mainComponent()) {
            change(c);
            stampChange(it, c);
        }
    });
}

} // namespace zarn::office::outlook
