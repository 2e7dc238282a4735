/*
 * Maps named contact properties onto the lines of a vCard. A table of rows gives each name a field
 * kind plus a property name, a class slot and a part, and both reading and writing dispatch on
 * that row. Reading works on a ContactCard parsed once by parseCard and turns stored values into
 * program text. Writing goes through CardEdit, which keeps parsed properties and raw lines
 * index-aligned so each change reformats only the touched line, and every accepted write ends by
 * stamping REV. Phone and address classes come from TYPE parameters, and the mailing address is
 * whichever ADR carries PREF.
 */
#include "office-control/outlook/ContactProperties.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include "office-control/outlook/LineBreaks.h"
#include "office-control/outlook/PropertyValues.h"

namespace zarn::office::outlook {

namespace {

using vcard::Property;

// Where a name lives in the card.
enum class Field {
    Text,      // one text property (prop)
    Name,      // a part of N (part)
    FullName,  // FN, and N made from it
    Company,   // the first part of ORG
    Phone,     // a TEL of a class (slot), the n-th of that class (part)
    Email,     // the n-th EMAIL (part)
    Url,       // a URL, of WORK (slot 1) or not (slot 0)
    Address,   // an ADR of a class (slot): one part, or the whole (part -1)
    EntryId,   // the control's
    Folder,    // the control's
    Modified,  // REV: part 0 date, 1 time
    Selected,  // which address is the mailing address
    AllPhones, // the composites
    AllFaxes,
    AllEmails,
};

// Rows store these as their slot and compare them with phoneClass. No row uses Unclassed, so TEL
// lines with PAGER, MSG, BBS, MODEM, VIDEO or ISDN types are never read or written here.
enum PhoneClass { Business, Home, Mobile, Car, BusinessFax, HomeFax, OtherFax, OtherPhone, Unclassed };
// addressClass never yields MailingAddress: rows with that slot resolve it through the PREF line
// to one of the other three classes.
enum AddressClass { WorkAddress, HomeAddress, OtherAddress, MailingAddress };

// The meaning of slot and part depends on field (see Field). readOnly rows are refused by
// setContactProperty and isContactWriteName.
struct Row {
    const char* name;
    Field field;
    const char* prop = nullptr;
    int slot = 0;
    int part = 0;
    bool readOnly = false;
};

// ADR parts: post office box, extended, street, locality, region, postal code, country.
constexpr int kStreet = 2, kCity = 3, kState = 4, kPostalCode = 5, kCountry = 6;

// The position of a row is what contactReadName returns and contactProperty(card, place) indexes,
// so reordering rows changes those numbers. Title and FirstName are parts 3 and 1 of N.
const Row kRows[] = {
    {"AssistantTelephoneNumber", Field::Text, "X-ZARN-ASSISTANTTELEPHONENUMBER"},
    {"Body", Field::Text, "NOTE"},
    {"Business2TelephoneNumber", Field::Phone, nullptr, Business, 1},
    {"BusinessAddress", Field::Address, nullptr, WorkAddress, -1},
    {"BusinessAddressCity", Field::Address, nullptr, WorkAddress, kCity},
    {"BusinessAddressCountry", Field::Address, nullptr, WorkAddress, kCountry},
    {"BusinessAddressPostalCode", Field::Address, nullptr, WorkAddress, kPostalCode},
    {"BusinessAddressState", Field::Address, nullptr, WorkAddress, kState},
    {"BusinessAddressStreet", Field::Address, nullptr, WorkAddress, kStreet},
    {"BusinessFaxNumber", Field::Phone, nullptr, BusinessFax, 0},
    {"BusinesshomePage", Field::Url, nullptr, 1},
    {"BusinessTelephoneNumber", Field::Phone, nullptr, Business, 0},
    {"CarTelephoneNumber", Field::Phone, nullptr, Car, 0},
    {"CompanyMainTelephoneNumber", Field::Text, "X-ZARN-COMPANYMAINTELEPHONENUMBER"},
    {"CompanyName", Field::Company},
    {"Email1Address", Field::Email, nullptr, 0, 0},
    {"Email2Address", Field::Email, nullptr, 0, 1},
    {"Email3Address", Field::Email, nullptr, 0, 2},
    {"EntryID", Field::EntryId, nullptr, 0, 0, true},
    {"FirstName", Field::Name, nullptr, 0, 1},
    {"Folder", Field::Folder, nullptr, 0, 0, true},
    {"FullName", Field::FullName},
    {"GovernmentIDNumber", Field::Text, "X-ZARN-GOVERNMENTIDNUMBER"},
    {"Home2TelephoneNumber", Field::Phone, nullptr, Home, 1},
    {"HomeAddress", Field::Address, nullptr, HomeAddress, -1},
    {"HomeAddressCity", Field::Address, nullptr, HomeAddress, kCity},
    {"HomeAddressCountry", Field::Address, nullptr, HomeAddress, kCountry},
    {"HomeAddressPostalCode", Field::Address, nullptr, HomeAddress, kPostalCode},
    {"HomeAddressState", Field::Address, nullptr, HomeAddress, kState},
    {"HomeAddressStreet", Field::Address, nullptr, HomeAddress, kStreet},
    {"HomeFaxNumber", Field::Phone, nullptr, HomeFax, 0},
    {"HomeTelephoneNumber", Field::Phone, nullptr, Home, 0},
    {"JobTitle", Field::Text, "TITLE"},
    {"ModifiedDate", Field::Modified, nullptr, 0, 0, true},
    {"ModifiedTime", Field::Modified, nullptr, 0, 1, true},
    {"MailingAddress", Field::Address, nullptr, MailingAddress, -1},
    {"MailingAddressCity", Field::Address, nullptr, MailingAddress, kCity},
    {"MailingAddressCountry", Field::Address, nullptr, MailingAddress, kCountry},
    {"MailingAddressPostalCode", Field::Address, nullptr, MailingAddress, kPostalCode},
    {"MailingAddressState", Field::Address, nullptr, MailingAddress, kState},
    {"MailingAddressStreet", Field::Address, nullptr, MailingAddress, kStreet},
    {"MobileTelephoneNumber", Field::Phone, nullptr, Mobile, 0},
    {"Nickname", Field::Text, "NICKNAME"},
    {"OtherAddress", Field::Address, nullptr, OtherAddress, -1},
    {"OtherAddressCity", Field::Address, nullptr, OtherAddress, kCity},
    {"OtherAddressCountry", Field::Address, nullptr, OtherAddress, kCountry},
    {"OtherAddressPostalCode", Field::Address, nullptr, OtherAddress, kPostalCode},
    {"OtherAddressState", Field::Address, nullptr, OtherAddress, kState},
    {"OtherAddressStreet", Field::Address, nullptr, OtherAddress, kStreet},
    {"OtherFaxNumber", Field::Phone, nullptr, OtherFax, 0},
    {"OtherTelephoneNumber", Field::Phone, nullptr, OtherPhone, 0},
    {"PrimaryTelephoneNumber", Field::Text, "X-ZARN-PRIMARYTELEPHONENUMBER"},
    {"RadioTelephoneNumber", Field::Text, "X-ZARN-RADIOTELEPHONENUMBER"},
    {"SelectedMailingAddress", Field::Selected, nullptr, 0, 0, true},
    {"Title", Field::Name, nullptr, 0, 3},
    {"WebPage", Field::Url, nullptr, 0},
    {"AllTelephoneNumbers", Field::AllPhones, nullptr, 0, 0, true},
    {"AllFaxNumbers", Field::AllFaxes, nullptr, 0, 0, true},
    {"AllEmailAddresses", Field::AllEmails, nullptr, 0, 0, true},
};

// Linear search with an exact, case-sensitive name comparison. Returns null for an unknown name.
const Row* rowOf(const QString& name)
{
    for (const Row& r : kRows)
        if (name == QLatin1String(r.name))
            return &r;
    return nullptr;
}

// FAX is tested first, so WORK,FAX is BusinessFax rather than Business. CELL wins over WORK, so
// WORK,CELL is Mobile. A TEL with no recognised type is OtherPhone.
PhoneClass phoneClass(const Property& p)
{
    const bool work = p.hasType("WORK"), home = p.hasType("HOME");
    if (p.hasType("FAX"))
        return work ? BusinessFax : home ? HomeFax : OtherFax;
    if (p.hasType("CELL"))
        return Mobile;
    if (p.hasType("CAR"))
        return Car;
    if (p.hasType("PAGER") || p.hasType("MSG") || p.hasType("BBS") || p.hasType("MODEM") || p.hasType("VIDEO")
        || p.hasType("ISDN"))
        return Unclassed;
    if (work)
        return Business;
    if (home)
        return Home;
    return OtherPhone;
}

// The TYPE values for a newly made TEL, chosen so that phoneClass reads the line back as the same
// class. For example, HomeFax gives HOME,FAX, which is FAX plus HOME, which is HomeFax again.
// OtherPhone gets VOICE, which hits none of the tests and so falls to OtherPhone.
QByteArray phoneTypes(int c)
{
    switch (c) {
    case Business: return "WORK,VOICE";
    case Home: return "HOME,VOICE";
    case Mobile: return "CELL,VOICE";
    case Car: return "CAR,VOICE";
    case BusinessFax: return "WORK,FAX";
    case HomeFax: return "HOME,FAX";
    case OtherFax: return "FAX";
    default: return "VOICE";
    }
}

// WORK wins when a line carries both WORK and HOME. Any other line, including POSTAL, is
// OtherAddress.
AddressClass addressClass(const Property& p)
{
    if (p.hasType("WORK"))
        return WorkAddress;
    if (p.hasType("HOME"))
        return HomeAddress;
    return OtherAddress;
}

// OtherAddress is written as POSTAL, which addressClass reads back as OtherAddress.
QByteArray addressTypes(int c)
{
    return c == WorkAddress ? "WORK" : c == HomeAddress ? "HOME" : "POSTAL";
}

// Which lines of the card a row means, in order.
bool matches(const Property& p, const Row& row, int slotClass)
{
    // Only these four kinds have lines counted by position. slotClass is passed apart from the row
    // so mailing rows can substitute the resolved class. EMAIL ignores types, so Email1 to Email3
    // are simply the first three EMAIL lines in card order. A URL with slot 1 must carry WORK, and
    // one with slot 0 must not.
    switch (row.field) {
    case Field::Phone: return p.name == "TEL" && phoneClass(p) == slotClass;
    case Field::Email: return p.name == "EMAIL";
    case Field::Url: return p.name == "URL" && p.hasType("WORK") == (row.slot == 1);
    case Field::Address: return p.name == "ADR" && addressClass(p) == slotClass;
    default: return false;
    }
}

// The mailing address: the class of the address marked PREF, or -1.
int mailingClass(const QList<Property>& props)
{
    // The first ADR marked PREF decides. Without any PREF line the mailing rows read empty.
    for (const Property& p : props)
        if (p.name == "ADR" && p.hasType("PREF"))
            return addressClass(p);
    return -1;
}

// The first line with exactly that name, or -1. Used for properties the card holds once.
int indexOf(const QList<Property>& props, const QByteArray& name)
{
    for (qsizetype i = 0; i < props.size(); ++i)
        if (props[i].name == name)
            return int(i);
    return -1;
}

// The n-th line a row means.
int nthOf(const QList<Property>& props, const Row& row, int slotClass, int n)
{
    for (qsizetype i = 0; i < props.size(); ++i)
        if (matches(props[i], row, slotClass) && n-- == 0)
            return int(i);
    return -1;
}

QString textOf(const Property& p)
{
    // The line's break-style parameter is handed over so the stored value is turned back into
    // program text.
    return programText(vcard::unescape(p.value), p.param(kBreakParameter));
}

QString partOf(const Property& p, int part)
{
    const QStringList parts = vcard::components(p.value);
    // A part beyond the stored components reads as an empty string.
    return part < parts.size() ? programText(parts[part], p.param(kBreakParameter)) : QString();
}

// An address as one text: the street, then city, state and postal code on
// one line, then the country.
QString wholeAddress(const Property& p)
{
    const QStringList parts = vcard::components(p.value);
    auto at = [&](int i) { return i < parts.size() ? parts[i].trimmed() : QString(); };
    QStringList lines;
    if (!at(kStreet).isEmpty())
        lines << at(kStreet);
    QStringList place;
    // Empty parts are skipped, so no blank lines appear. The post office box and extended parts
    // are never shown. For example, street "1 Main St", city "Springfield", state "IL", postcode
    // "62701", country "USA" gives "1 Main St\nSpringfield IL 62701\nUSA".
    for (int i : {kCity, kState, kPostalCode})
        if (!at(i).isEmpty())
            place << at(i);
    if (!place.isEmpty())
        lines << place.join(QLatin1Char(' '));
    if (!at(kCountry).isEmpty())
        lines << at(kCountry);
    return programText(lines.join(QLatin1Char('\n')), p.param(kBreakParameter));
}

QString modified(const QList<Property>& props, int part)
{
    QDateTime t;
    if (const int i = indexOf(props, "REV"); i >= 0) {
        const QString v = vcard::unescape(props[i].value).trimmed();
        // Formats are tried in order and the first valid parse wins; date-only forms yield
        // midnight.
        for (const char* f : {"yyyyMMdd'T'HHmmss'Z'", "yyyy-MM-dd'T'HH:mm:ss'Z'", "yyyyMMdd'T'HHmmss",
                              "yyyy-MM-dd'T'HH:mm:ss", "yyyyMMdd", "yyyy-MM-dd"}) {
            t = QDateTime::fromString(v, QLatin1String(f));
            if (t.isValid()) {
                // A trailing Z marks UTC, which is converted to local time. Values without Z are
                // taken as local already.
                if (v.endsWith(QLatin1Char('Z'))) {
                    t.setTimeZone(QTimeZone::utc());
                    t = t.toLocalTime();
                }
                break;
            }
        }
    }
    // A missing or unparsable REV gives the date text of an invalid date and a time of 00:00.
    return part == 0 ? dateText(t.date()) : timeText(t.isValid() ? t.time() : QTime(0, 0));
}

QString read(const QList<Property>& props, const Row& row)
{
    switch (row.field) {
    case Field::Text: {
        const int i = indexOf(props, row.prop);
        return i >= 0 ? textOf(props[i]) : QString();
    }
    case Field::Name: {
        const int i = indexOf(props, "N");
        return i >= 0 ? partOf(props[i], row.part) : QString();
    }
    case Field::FullName: {
        const int i = indexOf(props, "FN");
        return i >= 0 ? textOf(props[i]) : QString();
    }
    case Field::Company: {
        const int i = indexOf(props, "ORG");
        return i >= 0 ? partOf(props[i], 0) : QString();
    }
    case Field::Phone:
    case Field::Email:
    case Field::Url: {
        // A URL row always takes the first matching line. Phone and email rows take the part-th
        // one.
        const int i = nthOf(props, row, row.slot, row.field == Field::Url ? 0 : row.part);
        return i >= 0 ? textOf(props[i]) : QString();
    }
    case Field::Address: {
        // A mailing row with no PREF address gets class -1 and reads empty.
        const int cls = row.slot == MailingAddress ? mailingClass(props) : row.slot;
        const int i = cls < 0 ? -1 : nthOf(props, row, cls, 0);
        if (i < 0)
            return {};
        return row.part < 0 ? wholeAddress(props[i]) : partOf(props[i], row.part);
    }
    case Field::Modified: return modified(props, row.part);
    case Field::Selected: {
        // 0 none, 1 home, 2 business, 3 other.
        const int cls = mailingClass(props);
        return numberText(cls == HomeAddress ? 1 : cls == WorkAddress ? 2 : cls == OtherAddress ? 3 : 0);
    }
    case Field::AllPhones:
    case Field::AllFaxes:
    case Field::AllEmails: {
        // Each named row is read and the results joined with single spaces, empty ones included.
        // With only Email2 set to a@b, AllEmailAddresses is " a@b ". Every name listed is in
        // kRows, so rowOf never returns null here.
        static const char* const phones[] = {"AssistantTelephoneNumber",   "Business2TelephoneNumber",
                                             "BusinessTelephoneNumber",    "CarTelephoneNumber",
                                             "CompanyMainTelephoneNumber", "Home2TelephoneNumber",
                                             "HomeTelephoneNumber",        "OtherTelephoneNumber",
                                             "PrimaryTelephoneNumber"};
        static const char* const faxes[] = {"BusinessFaxNumber", "HomeFaxNumber", "OtherFaxNumber"};
        static const char* const emails[] = {"Email1Address", "Email2Address", "Email3Address"};
        QStringList values;
        auto add = [&](const char* const* names, size_t n) {
            for (size_t k = 0; k < n; ++k)
                values << read(props, *rowOf(QLatin1String(names[k])));
        };
        if (row.field == Field::AllPhones)
            add(phones, std::size(phones));
        else if (row.field == Field::AllFaxes)
            add(faxes, std::size(faxes));
        else
            add(emails, std::size(emails));
        return values.join(QLatin1Char(' '));
    }
    // These values belong to the control, not the card.
    case Field::EntryId:
    case Field::Folder: return {};
    }
    return {};
}

// ---- writing ----

class CardEdit {
public:
    // m_props[i] always describes m_lines[i]. Every edit must go through add, remove or at
    // followed by changed to keep that true. The lines are held by reference, so the list must
    // outlive this object.
    explicit CardEdit(QList<QByteArray>& lines) : m_lines(lines)
    {
        m_props.reserve(lines.size());
        for (const QByteArray& l : lines)
            m_props.push_back(vcard::parse(l));
    }
    const QList<Property>& props() const { return m_props; }
    Property& at(int i) { return m_props[i]; }
    void changed(int i) { m_lines[i] = vcard::format(m_props[i]); }
    // Inserts before the last END so new properties stay inside the card, or appends when there is
    // no END. Indices at or after the insertion point move up by one.
    int add(Property p)
    {
        int end = int(m_props.size());
        for (int i = int(m_props.size()) - 1; i >= 0; --i)
            if (m_props[i].name == "END") {
                end = i;
                break;
            }
        m_props.insert(end, p);
        m_lines.insert(end, vcard::format(p));
        return end;
    }
    // Later indices move down by one.
    void remove(int i)
    {
        m_props.removeAt(i);
        m_lines.removeAt(i);
    }
    int find(const QByteArray& name) const { return indexOf(m_props, name); }

private:
    QList<QByteArray>& m_lines;
    QList<Property> m_props;
};

// The types are split on commas into one TYPE parameter. Empty types give a line with no TYPE at
// all.
Property made(const QByteArray& name, const QByteArray& types = {})
{
    Property p;
    p.name = name;
    if (!types.isEmpty())
        p.params.push_back(vcard::Parameter{"TYPE", types.split(',')});
    return p;
}

// An empty style removes the parameter, so an old style does not outlive the text it described.
void setBreakStyle(Property& p, const QByteArray& style)
{
    if (style.isEmpty())
        p.removeParam(kBreakParameter);
    else
        p.setParam(kBreakParameter, style);
}

// One text property: set, or removed when empty.
void writeText(CardEdit& card, const QByteArray& name, const QString& value, bool text = true)
{
    // Only the first line of that name is set or removed.
    const int i = card.find(name);
    if (value.isEmpty()) {
        if (i >= 0)
            card.remove(i);
        return;
    }
    // storedText gives the text to store plus the break style it needs.
    const StoredText s = storedText(value);
    Property p = i >= 0 ? card.at(i) : made(name);
    // With text false, the value goes through vcard::plain and the break style is dropped.
    p.value = text ? vcard::escape(s.text) : vcard::plain(value);
    setBreakStyle(p, text ? s.style : QByteArray());
    if (i >= 0) {
        card.at(i) = p;
        card.changed(i);
    } else {
        card.add(p);
    }
}

// A part of a structured value, the others kept.
void writePart(CardEdit& card, int i, int part, const QString& value, int count)
{
    Property& p = card.at(i);
    QStringList parts = vcard::components(p.value);
    // Pads so the part index exists. For example, N "Doe;John" has two components, so writing part
    // 3 pads it to five first.
    while (parts.size() < count)
        parts << QString();
    const StoredText s = storedText(value);
    parts[part] = s.text;
    p.value = vcard::joinComponents(parts);
    // A new text without a style leaves any style already on the line in place, since other parts
    // may rely on it.
    if (!s.style.isEmpty())
        setBreakStyle(p, s.style);
    card.changed(i);
}

// The n-th line of a row's class: made (with empty ones before it) when
// missing; an emptied line is removed only when no later one of its class
// would move up into its place.
void writeNth(CardEdit& card, const Row& row, int slotClass, int n, const QString& value, const Property& fresh,
              bool text)
{
    // Indices of every line of the row's class, in card order.
    QList<int> found;
    for (qsizetype i = 0; i < card.props().size(); ++i)
        if (matches(card.props()[i], row, slotClass))
            found << int(i);
    if (value.isEmpty()) {
        if (n < found.size()) {
            // Only the last line of its class is removed. An earlier one keeps its line with an
            // empty value, so later lines keep their numbers. Clearing Email1 while Email2 exists
            // leaves an empty first EMAIL line, and the second stays Email2.
            if (n == found.size() - 1) {
                card.remove(found[n]);
            } else {
                card.at(found[n]).value.clear();
                card.changed(found[n]);
            }
        }
        return;
    }
    // Fresh lines have no value, so padding leaves empty placeholders. Setting Email3 on a card
    // with one EMAIL adds two lines, and only the second gets the value. add inserts before END,
    // after every found line, so the indices already collected stay valid.
    while (found.size() <= n)
        found << card.add(fresh);
    Property& p = card.at(found[n]);
    // Links and numbers are escaped like text: servers and programs read them so.
    p.value = vcard::escape(text ? value : QString::fromUtf8(vcard::plain(value)));
    card.changed(found[n]);
}

// The address line of a class, made when missing.
int addressLine(CardEdit& card, int cls)
{
    // The first ADR of that class. A new one gets the class's TYPE and six semicolons, which make
    // seven empty parts.
    for (qsizetype i = 0; i < card.props().size(); ++i)
        if (card.props()[i].name == "ADR" && addressClass(card.props()[i]) == cls)
            return int(i);
    Property p = made("ADR", addressTypes(cls));
    p.value = ";;;;;;";
    return card.add(p);
}

// A whole address text into its parts: the last line (or the one before a
// country) read as "city state postcode" when it looks like one.
QStringList addressParts(const QString& text)
{
    // A place line is a city, then a 2 or 3 letter state, then a 3 to 5 digit postcode, separated
    // by whitespace. The fallback has no state. The greedy city capture keeps spaces, so "New York
    // NY 10001" gives the city "New York".
    static const QRegularExpression place(QStringLiteral("^(.*\\S)\\s+([A-Za-z]{2,3})\\s+(\\d{3,5})$"));
    static const QRegularExpression placeNoState(QStringLiteral("^(.*\\S)\\s+(\\d{3,5})$"));
    QStringList lines = storedText(text).text.split(QLatin1Char('\n'));
    // The seven ADR parts, all empty. The post office box and extended parts stay empty.
    QStringList parts(7);
    auto takePlace = [&](const QString& line) {
        if (const auto m = place.match(line.trimmed()); m.hasMatch()) {
            parts[kCity] = m.captured(1);
            parts[kState] = m.captured(2);
            parts[kPostalCode] = m.captured(3);
            return true;
        }
        if (const auto m = placeNoState.match(line.trimmed()); m.hasMatch()) {
            parts[kCity] = m.captured(1);
            parts[kPostalCode] = m.captured(2);
            return true;
        }
        return false;
    };
    // "1 Main St\nSpringfield IL 62701" sets city, state and postcode from its last line, leaving
    // the street "1 Main St". With a third line "USA", the last line fails the pattern, so the one
    // before it is parsed and USA becomes the country. A single line is never parsed as a place,
    // and anything unparsed stays in the street, lines joined by newlines.
    if (lines.size() >= 2 && takePlace(lines.last())) {
        lines.removeLast();
    } else if (lines.size() >= 3 && takePlace(lines[lines.size() - 2])) {
        parts[kCountry] = lines.takeLast();
        lines.removeLast();
    }
    parts[kStreet] = lines.join(QLatin1Char('\n'));
    return parts;
}

// N from a full name: "Family, Given Middle" or "Given Middle Family"; the
// title and suffix stay.
void nameFromFull(CardEdit& card, const QString& full)
{
    // A missing N is made with five empty parts.
    int i = card.find("N");
    if (i < 0) {
        Property p = made("N");
        p.value = ";;;;";
        i = card.add(p);
    }
    QStringList parts = vcard::components(card.at(i).value);
    while (parts.size() < 5)
        parts << QString();
    QString family, given, middle;
    const QString f = storedText(full).text.simplified();
    // "Doe, John Q" gives the family name Doe, the given name John and the middle name Q. Titles
    // and suffixes are not stripped in this form.
    if (const qsizetype comma = f.indexOf(QLatin1Char(',')); comma >= 0) {
        family = f.left(comma).trimmed();
        const QStringList rest = f.mid(comma + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        given = rest.value(0);
        middle = rest.mid(1).join(QLatin1Char(' '));
    } else {
        // "Dr. John Q Public Jr." gives the title "Dr.", the suffix "Jr.", the family name Public,
        // the given name John and the middle name Q. Titles match case-insensitively but suffixes
        // do not. The size guards keep a lone word as the family name. A stripped title or suffix
        // is written only into an empty part, so an existing one is kept.
        QStringList words = f.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A courtesy title before the name and a post-nominal after it.
        static const QStringList titles = {"Mr", "Mrs", "Ms", "Miss", "Mx", "Dr", "Prof", "Sir", "Dame", "Hon", "Rev"};
        static const QStringList suffixes = {"Jr", "Sr", "II", "III", "SC", "QC", "KC", "AM", "AO", "OAM"};
        auto bare = [](QString w) { return w.remove(QLatin1Char('.')); };
        if (words.size() > 1 && titles.contains(bare(words.first()), Qt::CaseInsensitive)) {
            const QString t = words.takeFirst();
            if (parts[3].isEmpty())
                parts[3] = t;
        }
        if (words.size() > 1 && suffixes.contains(bare(words.last()))) {
            const QString t = words.takeLast();
            if (parts[4].isEmpty())
                parts[4] = t;
        }
        if (!words.isEmpty())
            family = words.takeLast();
        if (!words.isEmpty())
            given = words.takeFirst();
        middle = words.join(QLatin1Char(' '));
    }
    // These three parts are always overwritten, so an empty full name clears them.
    parts[0] = family;
    parts[1] = given;
    parts[2] = middle;
    card.at(i).value = vcard::joinComponents(parts);
    card.changed(i);
}

void stampRevision(CardEdit& card)
{
    // The basic UTC form matches the first format modified() tries, so it reads back converted to
    // local time.
    const QByteArray now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    int i = card.find("REV");
    if (i < 0) {
        i = card.add(made("REV"));
    }
    // Old parameters are dropped so nothing from an earlier REV changes how the new stamp reads.
    card.at(i).params.clear();
    card.at(i).value = now;
    card.changed(i);
}

} // namespace

ContactCard parseCard(const QList<QByteArray>& lines)
{
    // Each line is parsed once, and props[i] corresponds to lines[i].
    ContactCard c;
    c.props.reserve(lines.size());
    for (const QByteArray& l : lines)
        c.props.push_back(vcard::parse(l));
    return c;
}

int contactReadName(std::string_view name)
{
    // The result is a position in kRows, or -1 for an unknown name. It is meant to be passed to
    // contactProperty(card, place).
    for (size_t i = 0; i < std::size(kRows); ++i)
        if (name == kRows[i].name)
            return int(i);
    return -1;
}

bool isContactWriteName(const QString& name)
{
    const Row* r = rowOf(name);
    return r && !r->readOnly;
}

std::optional<QString> contactProperty(const ContactCard& card, const QString& name)
{
    // An unknown name gives nullopt, while a known name with no value gives an empty string.
    // EntryID and Folder read empty here.
    const Row* r = rowOf(name);
    if (!r)
        return std::nullopt;
    return read(card.props, *r);
}

QString contactProperty(const ContactCard& card, int place)
{
    // place must be a value from contactReadName other than -1; it is not range-checked.
    return read(card.props, kRows[place]);
}

void setContactProperty(QList<QByteArray>& lines, const QString& name, const QString& value)
{
    const Row* r = rowOf(name);
    // An unknown or read-only name leaves the lines untouched, and REV is not stamped.
    if (!r || r->readOnly)
        return;
    CardEdit card(lines);
    switch (r->field) {
    case Field::Text: writeText(card, r->prop, value); break;
    case Field::FullName:
        // writeText removes FN when the value is empty. FN is then added back empty, and N is
        // rebuilt from the same value.
        writeText(card, "FN", value);
        if (card.find("FN") < 0) {
            // FN is required: an empty name is an empty FN.
            card.add(made("FN"));
        }
        nameFromFull(card, value);
        break;
    case Field::Name: {
        int i = card.find("N");
        if (i < 0) {
            Property p = made("N");
            p.value = ";;;;";
            i = card.add(p);
        }
        writePart(card, i, r->part, value, 5);
        break;
    }
    case Field::Company: {
        int i = card.find("ORG");
        // An empty company removes ORG only when it holds no further units. Otherwise only its
        // first part is emptied, so the units are kept.
        if (value.isEmpty() && i >= 0 && vcard::components(card.at(i).value).size() <= 1) {
            card.remove(i);
            break;
        }
        if (i < 0)
            i = card.add(made("ORG"));
        writePart(card, i, 0, value, 1);
        break;
    }
    // The fresh line carries the types that make it match the same row again, and Email1 to Email3
    // share class 0.
    case Field::Phone: writeNth(card, *r, r->slot, r->part, value, made("TEL", phoneTypes(r->slot)), false); break;
    case Field::Email: writeNth(card, *r, 0, r->part, value, made("EMAIL", "INTERNET"), false); break;
    case Field::Url: writeNth(card, *r, 0, 0, value, made("URL", r->slot == 1 ? "WORK" : ""), false); break;
    case Field::Address: {
        int cls = r->slot;
        if (cls == MailingAddress) {
            cls = mailingClass(card.props());
            if (cls < 0) {
                // No mailing address yet: the business address becomes it.
                cls = WorkAddress;
                // An existing business ADR, or a new one, gets PREF appended to its TYPE values
                // and so becomes the mailing address for later reads.
                const int i = addressLine(card, cls);
                for (vcard::Parameter& p : card.at(i).params)
                    if (p.name == "TYPE")
                        p.values.push_back("PREF");
                card.changed(i);
            }
        }
        // For the mailing case this finds the same line the branch above marked.
        const int i = addressLine(card, cls);
        if (r->part >= 0) {
            writePart(card, i, r->part, value, 7);
        } else {
            const StoredText s = storedText(value);
            // A whole-address write replaces all seven parts, so any post office box or extended
            // part is cleared. An empty break style removes the parameter.
            card.at(i).value = vcard::joinComponents(addressParts(value));
            setBreakStyle(card.at(i), s.style);
            card.changed(i);
        }
        break;
    }
    default: return;
    }
    // Every accepted write stamps REV, even when the value did not change.
    stampRevision(card);
}

} // namespace zarn::office::outlook
