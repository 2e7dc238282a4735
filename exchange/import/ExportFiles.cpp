/*
 * Reads the tab-delimited export files into checked lines of text. Each layout function returns a
 * static table of field names, widths, kinds and read flags. decodeExportText turns a file's bytes
 * into text, choosing by byte-order mark or trying strict UTF-8 and then Windows-1252.
 * ExportFileReader::open reads and decodes the whole file once. next() then walks the text line by
 * line, splits it on TABs, unquotes and cuts each field, and checks Date, Amount and Number fields
 * with exportDate, exportAmount and exportNumber, returning only lines whose every field passes
 * and describing the rest in m_refused.
 */
#include "exchange/import/ExportFiles.h"

#include <limits>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

// One-letter aliases keep the layout tables below short; a field given no kind is Text.
constexpr ExportKind D = ExportKind::Date;
constexpr ExportKind A = ExportKind::Amount;
constexpr ExportKind N = ExportKind::Number;
constexpr ExportKind T = ExportKind::Text;
// Both this and kOwnSequence fill ExportField::read. kOwnSequence equals the default and only
// names the reason such a field stays read.
constexpr bool kUnread = false;
// A line's own sequence: nothing takes it into the data file, but two lines
// numbered apart are two records of the other program, however alike.
constexpr bool kOwnSequence = true;

// Windows-1252 from 0x80 to 0x9F; the rest of the high half is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// A number as the other program writes it, read exactly: a sign before
// it, after it or as brackets round it, a "$", digits with or without a ","
// between each three, and a "." with at most `places` decimals (more only
// when they are zeros). Blank, "-" and "$" alone read as 0; anything else is
// nullopt, so that "1.234,50" or "12x" is never read as some other amount.
std::optional<Decimal> readExact(const QString& text, int places)
{
    // v is narrowed in place as each bracket, sign and "$" is taken off, so later checks see only
    // what remains.
    QStringView v = QStringView(text).trimmed();
    bool negative = false;
    // Takes one leading "+" or "-". A minus when the value is already negative fails. It is called
    // before and after the "$", so "-$5" and "$-5" read, but "-$-5" and "(-5)" do not.
    const auto sign = [&]() {
        if (v.startsWith(u'-') || v.startsWith(u'+')) {
            if (v.startsWith(u'-')) {
                if (negative)
                    return false;
                negative = true;
            }
            v = v.mid(1).trimmed();
        }
        return true;
    };
    // Brackets are taken first, so "(5)" is -5 and "($5)" reads as well.
    if (v.size() >= 2 && v.startsWith(u'(') && v.endsWith(u')')) {
        negative = true;
        v = v.mid(1, v.size() - 2).trimmed();
    }
    if (!sign())
        return std::nullopt;
    if (v.startsWith(u'$')) {
        v = v.mid(1).trimmed();
        if (!sign())
            return std::nullopt;
    }
    // A trailing minus, as in "5-", is a third way to write a negative; combined with either other
    // way, as in "(5-)", it fails.
    if (v.endsWith(u'-')) {
        if (negative)
            return std::nullopt;
        negative = true;
        v = v.chopped(1).trimmed();
    }
    // Nothing left, as with "-", "$", "()" or "( )", reads as zero at the asked number of places.
    if (v.isEmpty())
        return Decimal(0, places);

    // The whole part: digits, or groups of three after the first separated by
    // ",". The units are counted as the digits come, with no text made.
    int64_t units = 0;
    const auto add = [&units](int digit) {
        // The check divides before it multiplies, so units * 10 + digit can never pass the int64_t
        // maximum.
        if (units > (std::numeric_limits<int64_t>::max() - digit) / 10)
            return false;
        units = units * 10 + digit;
        return true;
    };
    qsizetype i = 0;
    int group = 0, wholeDigits = 0;
    bool grouped = false;
    for (; i < v.size() && v[i] != u'.'; ++i) {
        const QChar c = v[i];
        if (c == u',') {
            // A comma fails when it comes first, follows another comma, closes a first group of
            // more than three digits, or closes a later group that is not exactly three:
            // "1,234,567" passes and "1234,567" fails here.
            if (group == 0 || group > 3 || (grouped && group != 3))
                return std::nullopt;
            grouped = true;
            group = 0;
        } else if (c >= u'0' && c <= u'9') {
            if (!add(c.unicode() - u'0'))
                return std::nullopt;
            ++group;
            ++wholeDigits;
        } else {
            return std::nullopt;
        }
    }
    // The group after the last comma must also have three digits, so "12,34" fails here.
    if (grouped && group != 3)
        return std::nullopt;
    // The decimals: `places` of them, the rest only zeros.
    int fractionDigits = 0;
    // i rests on the "." if there is one. The fraction digits are added to units too, so units
    // ends as the value scaled by `places` digits.
    if (i < v.size()) {
        for (++i; i < v.size(); ++i, ++fractionDigits) {
            const QChar c = v[i];
            if (c < u'0' || c > u'9')
                return std::nullopt;
            // Digits beyond `places` must be zeros and are not added. With places 2, "1.230" reads
            // as 123 units and "1.234" is nullopt.
            if (fractionDigits >= places ? c != u'0' : !add(c.unicode() - u'0'))
                return std::nullopt;
        }
    }
    // A lone "." or "$." holds no digit and is refused rather than read as zero.
    if (wholeDigits == 0 && fractionDigits == 0)
        return std::nullopt;
    // Missing decimals are padded with zeros. With places 2, "12.5" gives 125 and then 1250.
    for (int k = fractionDigits; k < places; ++k)
        if (!add(0))
            return std::nullopt;
    // The sign is applied last, to the scaled count. For example, "$1,234.5" at two places gives
    // 123450.
    return Decimal(negative ? -units : units, places);
}

} // namespace

const ExportLayout& solicitorLayout()
{
    // Each layout is built on the first call and returned by reference for the rest of the run.
    // The field order must follow the exported columns, since next() matches fields by position.
    static const ExportLayout l{"Solicitor file",
                                {{"SOSEQ", 20},
                                 {"SOLASTDRAW", 40, T, kUnread},
                                 {"SONAME", 40},
                                 {"SOSTREET", 35},
                                 {"SOSUBURB", 35},
                                 {"SOTEL", 15},
                                 {"SOBALANCE", 20, T, kUnread},
                                 {"SOFAX", 15},
                                 {"SOBANK", 20, T, kUnread},
                                 {"SOBRANCH", 25, T, kUnread},
                                 {"SOCOUNTRY", 30, T, kUnread},
                                 {"SOFNAME", 25, T, kUnread},
                                 {"SOSALUT", 20, T, kUnread},
                                 {"SOFEEARNER", 20, T, kUnread},
                                 {"SOACN", 11},
                                 {"SOACCOUNTS", 30, T, kUnread},
                                 {"SOREFSEQ", 20, T, kUnread}}};
    return l;
}

const ExportLayout& personLayout()
{
    // INSEQ is marked read although nothing takes it in, so two lines that differ only in it stay
    // two records.
    static const ExportLayout l{"Instructor file",
                                {{"INSEQ", 20, T, kOwnSequence},
                                 {"INCODE", 20},
                                 {"INFNAME", 15},
                                 {"INLNAME", 20},
                                 {"INDIRECTL", 15},
                                 {"INSOSEQ", 20},
                                 {"INSALUT", 12},
                                 {"INITS", 20, T, kUnread},
                                 {"INMOBILE", 15},
                                 {"INHFAX", 15},
                                 {"INEMAIL", 20}}};
    return l;
}

const ExportLayout& matterLayout()
{
    // MADATE, MALASTWIPD and MAFEEAGDATE are checked as dates, and MABALANCE and MAQUOTE as
    // amounts; every other field passes as text of at most its width.
    static const ExportLayout l{"Matter file",
                                {{"MASEQ", 20},
                                 {"MADATE", 20, D},
                                 {"MACLREF", 25},
                                 {"MANAME", 110},
                                 {"MAGROSS", 20, T, kUnread},
                                 {"MABALANCE", 20, A},
                                 {"MASOSEQ", 20},
                                 {"MALASTWIP", 20, T, kUnread},
                                 {"MALASTREMDATE", 20, T, kUnread},
                                 {"MALASTLTRNO", 20, T, kUnread},
                                 {"MAFAMLAW", 20, T, kUnread},
                                 {"MALZEROBAL", 20, T, kUnread},
                                 {"MAINCODE", 20},
                                 {"MALSTCR", 20, T, kUnread},
                                 {"MACOMMENT", 500},
                                 {"MALASTWIPD", 20, D},
                                 {"MALASTWIPW", 20, T, kUnread},
                                 {"MAREVDATE", 20, T, kUnread},
                                 {"MATRLFLAG", 20, T, kUnread},
                                 {"MATYPE", 20, T, kUnread},
                                 {"MALASTDRDATE", 20, T, kUnread},
                                 {"MALASTDRAMOUNT", 20, T, kUnread},
                                 {"MAFEEEARNER", 20, T, kUnread},
                                 {"MAQUOTE", 20, A},
                                 {"MALSTEPDATE", 20, T, kUnread},
                                 {"MALSTEPSEQ", 20, T, kUnread},
                                 {"MAFOLLOWUP", 20, T, kUnread},
                                 {"MALASTDRAW", 40, T, kUnread},
                                 {"MABANK", 20, T, kUnread},
                                 {"MABRANCH", 25, T, kUnread},
                                 {"MARFSEQ", 20, T, kUnread},
                                 {"MALWIPSEQ", 20, T, kUnread},
                                 {"MAFEEAGDATE", 20, D},
                                 {"MAFEEAGT", 20, T, kUnread},
                                 {"MATRUSTB", 20, T, kUnread},
                                 {"MAFOLLOWUPA", 20, T, kUnread},
                                 {"MALASTDRAWA", 35, T, kUnread},
                                 {"MABANKA", 20, T, kUnread},
                                 {"MABRANCHA", 25, T, kUnread},
                                 {"MAP1A", 80, T, kUnread},
                                 {"MAP2A", 80, T, kUnread},
                                 {"MAPLAINTA", 15, T, kUnread},
                                 {"MAACTFORA", 12, T, kUnread},
                                 {"MAPROBOBOA", 20, T, kUnread},
                                 {"MAQUOTEA", 20, T, kUnread}}};
    return l;
}

const ExportLayout& transactionLayout()
{
    // TRDATE, TRAMOUNT and TRFEENUMB are the three fields checked here, as date, amount and
    // number.
    static const ExportLayout l{"Transaction file",
                                {{"TRSEQ", 20},
                                 {"TRDATE", 20, D},
                                 {"TRAMOUNT", 20, A},
                                 {"TRFLAG", 20},
                                 {"TRMASEQ", 20},
                                 {"TRFEENUMB", 20, N},
                                 {"TRPROFEE", 20, T, kUnread},
                                 {"TRFEEEARNER", 20, T, kUnread},
                                 {"TRRECEIPTREQ", 20, T, kUnread},
                                 {"TRGST", 20, T, kUnread}}};
    return l;
}

const ExportLayout& wipLayout()
{
    // Two fields are checked as amounts here, WIAMOUNT and WITIME2. The last field carries the
    // same name as the matter layout's first.
    static const ExportLayout l{"WIP file",
                                {{"WISEQ", 20, T, kOwnSequence},
                                 {"WIDATE", 20, D},
                                 {"WIDETAIL", 255},
                                 {"WIAMOUNT", 20, A},
                                 {"WIDISB", 20, T, kUnread},
                                 {"WIFEEARNER", 20, T, kUnread},
                                 {"WIUNIT", 20, T, kUnread},
                                 {"WIRATE", 20, T, kUnread},
                                 {"WITIME2", 20, A},
                                 {"WIUNIT2", 20},
                                 {"MASEQ", 20}}};
    return l;
}

const ExportLayout& invoiceLineLayout()
{
    // TRSEQ, the last field, carries the same name as the transaction layout's first field.
    static const ExportLayout l{"Inv Lines file",
                                {{"LISEQ", 20, T, kOwnSequence},
                                 {"LIDETAIL", 255},
                                 {"LIAMOUNT", 20, A},
                                 {"LIDATE", 20, D},
                                 {"LIDISB", 20, T, kUnread},
                                 {"TRSEQ", 20}}};
    return l;
}

const ExportLayout& accountLayout()
{
    static const ExportLayout
        l{"Accounts file",
          {{"CHSEQ", 20}, {"CHCODE", 20, T, kUnread}, {"CHNAME", 100}, {"CHBSPL", 20, T, kUnread}, {"CHGST", 20, N}}};
    return l;
}

const ExportLayout& chequeLayout()
{
    // CEAMOUNT is unread, so a cheque's amount is neither checked nor kept apart from its text.
    static const ExportLayout l{"Cheque file",
                                {{"CESEQ", 20},
                                 {"CENUMB", 20, N},
                                 {"CEDATE", 20, D},
                                 {"CEPAYEE", 100},
                                 {"CEAMOUNT", 20, T, kUnread},
                                 {"CEFLAG", 20},
                                 {"CECOMMENT", 255},
                                 {"CEPRESENT", 20, T, kUnread}}};
    return l;
}

const ExportLayout& chequeItemLayout()
{
    static const ExportLayout l{"Cheque Item file",
                                {{"ITSEQ", 20, T, kOwnSequence}, {"ITAMOUNT", 20, A}, {"CHSEQ", 20}, {"CESEQ", 20}}};
    return l;
}

const ExportLayout& chronologyLayout()
{
    static const ExportLayout l{"Chronology file",
                                {{"CRSEQ", 20, T, kOwnSequence},
                                 {"CRDATE", 20, D},
                                 {"CRDETAIL", 1000},
                                 {"CRPRIVIL", 20},
                                 {"CRSORT", 20, T, kUnread},
                                 {"CRPNUMB", 20},
                                 {"CRXREF", 20},
                                 {"CRCOMMENT", 255},
                                 {"CRTOPIC", 50},
                                 {"MASEQ", 20}}};
    return l;
}

namespace {

// The year the two-digit years are read around, taken once: reading the
// clock for every field is what made large files slow.
int referenceYear()
{
    // The static is set on the first call and kept for the rest of the process, so every date read
    // in a run uses the year of that first call.
    static const int year = DateTime::toYmd(DateTime::today()).year;
    return year;
}

// "5 Mar 07" or "5 Mar 2007", the form the other program writes; 0 when the
// text is in another form.
int32_t canonicalDate(QStringView t, bool& matched)
{
    // A zero result with matched false tells the caller to try another reader.
    matched = false;
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    const qsizetype first = t.indexOf(u' ');
    const qsizetype second = first < 0 ? -1 : t.indexOf(u' ', first + 1);
    // The first space must follow one or two day characters, the second must come exactly four
    // later, and the year needs at least two characters. For "5 Mar 07", first is 1, second is 5,
    // and 8 - 5 - 1 leaves 2 for the year.
    if (first < 1 || first > 2 || second != first + 4 || t.size() - second - 1 < 2)
        return 0;
    const QStringView day = t.left(first), month = t.mid(first + 1, 3), year = t.mid(second + 1);
    int m = 0;
    // Month names compare without case, so "MAR" and "mar" both give 3.
    for (int i = 0; i < 12 && !m; ++i)
        if (month.compare(QLatin1String(months[i]), Qt::CaseInsensitive) == 0)
            m = i + 1;
    bool dayOk = false, yearOk = false;
    const int d = day.toInt(&dayOk);
    int y = year.toInt(&yearOk);
    // A year of three digits, or of more than four, fails here.
    if (!m || !dayOk || !yearOk || (year.size() != 2 && year.size() != 4))
        return 0;
    if (year.size() == 2) {
        const int firstYear = referenceYear() - 80;
        // Two-digit years fall in the hundred years that start 80 before the reference year. With
        // a reference year of 2030, firstYear is 1950, so "07" gives 2007, "49" gives 2049 and
        // "50" gives 1950.
        y = firstYear + ((y - firstYear) % 100 + 100) % 100;
    }
    // matched is set before the day is judged, so a day such as "31 Feb 07" still counts as this
    // form. The caller treats a kNoDate result as unreadable instead of trying the picture.
    matched = true;
    return DateTime::fromYmd(y, m, d);
}

} // namespace

std::optional<int32_t> exportDate(const QString& text)
{
    const QString t = text.trimmed();
    // Blank is 0, not nullopt, so an empty date field is accepted.
    if (t.isEmpty())
        return 0;
    bool matched = false;
    // Once the text has this shape, its result is final; the picture reader is tried only for text
    // of another shape.
    if (const int32_t date = canonicalDate(t, matched); matched)
        return date == DateTime::kNoDate ? std::nullopt : std::optional<int32_t>(date);
    // The picture is built once, and the two-digit years it reads use the same reference year as
    // canonicalDate.
    static const Picture picture(u"@D7");
    return picture.readDate(t, {.referenceYear = referenceYear()});
}

std::optional<Decimal> exportAmount(const QString& text)
{
    return readExact(text, 2);
}

std::optional<int32_t> exportNumber(const QString& text)
{
    // Read with no decimals, so "12.00" reads as 12, while "12.5" fails.
    const std::optional<Decimal> d = readExact(text, 0);
    if (!d)
        return std::nullopt;
    int64_t whole = 0;
    // The value must also fit a 32-bit signed integer. "3,000,000,000" reads in readExact but is
    // refused here.
    if (!d->unitsAt(0, whole) || whole > std::numeric_limits<int32_t>::max()
        || whole < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return static_cast<int32_t>(whole);
}

namespace {

QChar cp1252(unsigned char b)
{
    // Every byte yields exactly one character, so this decoding never fails and never drops a
    // byte.
    return (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
}

QString fromCp1252(QByteArrayView bytes)
{
    QString text;
    // Each byte becomes one QChar, so the byte count is the exact final length.
    text.reserve(bytes.size());
    for (char ch : bytes)
        text += cp1252(static_cast<unsigned char>(ch));
    return text;
}

// The length of the valid UTF-8 sequence at `at`, 0 when there is none.
qsizetype utf8Sequence(QByteArrayView bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char b = byte(at);
    qsizetype n = 0;
    char32_t least = 0;
    if (b < 0x80)
        return 1;
    // Lead bytes 0xC0, 0xC1 and 0xF5 and above, and the continuation bytes 0x80 to 0xBF, start no
    // sequence and give 0.
    if (b >= 0xC2 && b <= 0xDF)
        n = 2, least = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        n = 3, least = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        n = 4, least = 0x10000;
    else
        return 0;
    // A sequence cut off by the end of the data counts as invalid, and nothing past the end is
    // read.
    if (at + n > bytes.size())
        return 0;
    // 0x7F >> n keeps the payload bits of the lead byte: 5 for n = 2, 4 for n = 3, 3 for n = 4.
    char32_t c = b & (0x7F >> n);
    for (qsizetype i = 1; i < n; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 gives 0, below the 0x800 a three-byte sequence needs),
    // values above U+10FFFF, and UTF-16 surrogates.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

// A file that says it is UTF-8 is read as UTF-8, but a byte that starts no
// valid sequence (text pasted from a Windows-1252 program) is that code
// page's character, never a lost one.
QString fromMarkedUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // The all-valid case is decoded in one pass; only after an error is the text rebuilt sequence
    // by sequence.
    if (!utf8.hasError())
        return text;
    text.clear();
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype n = utf8Sequence(bytes, i);
        // For the bytes 41 93 42, 0x93 starts no sequence, so it goes through cp1252 while 41 and
        // 42 are read as UTF-8.
        if (n == 0) {
            text += cp1252(static_cast<unsigned char>(bytes[i]));
            ++i;
        } else {
            text += QString::fromUtf8(bytes.sliced(i, n));
            i += n;
        }
    }
    return text;
}

} // namespace

QString decodeExportText(const QByteArray& bytes, QString* contradiction)
{
    // The message is cleared first, so a caller can treat any non-empty text afterwards as
    // failure, as open() does.
    if (contradiction)
        contradiction->clear();
    const QByteArrayView all(bytes);
    // The UTF-8 mark is cut off before decoding, so it does not become a leading U+FEFF in the
    // first field.
    if (all.startsWith("\xEF\xBB\xBF"))
        return fromMarkedUtf8(all.sliced(3));
    const bool le = all.startsWith("\xFF\xFE"), be = all.startsWith("\xFE\xFF");
    if (le || be) {
        QStringDecoder utf16(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        QString text = utf16.decode(all.sliced(2));
        // Every line of these files parts its fields with TABs, so UTF-16
        // text without one, or that does not decode, is some other text
        // behind the mark (Windows-1252 read two bytes at a time): nothing
        // of it can be read as what it says.
        if (utf16.hasError() || (!text.trimmed().isEmpty() && !text.contains(u'\t'))) {
            if (contradiction)
                *contradiction = QStringLiteral("it begins with the byte-order mark of UTF-16 (%1) but its text is "
                                                "not UTF-16, so nothing was read from it")
                                     .arg(le ? QStringLiteral("little-endian") : QStringLiteral("big-endian"));
            // Empty text with the message set makes open() fail, rather than letting the file read
            // as empty.
            return {};
        }
        return text;
    }
    // Without a mark, the choice is made for the whole file: one invalid byte sends every byte
    // through Windows-1252, multi-byte UTF-8 included.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(all);
    if (!utf8.hasError())
        return text;
    return fromCp1252(all);
}

namespace {

// Where the first control character of `text` is (a TAB never is one: it
// parts the fields), or -1.
qsizetype controlCharacter(QStringView text)
{
    // Fields arrive already split on TAB, and lines on CR and LF, so none of those three can be
    // found here; a NUL or any other Cc character can.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].category() == QChar::Other_Control)
            return i;
    return -1;
}

} // namespace

// Only a reference to the layout is kept, so the layout must outlive the reader; the layout
// functions return statics.
ExportFileReader::ExportFileReader(const ExportLayout& layout, QString path) : m_layout(layout), m_path(std::move(path))
{}

bool ExportFileReader::open()
{
    // A blank path and a folder are caught before reading, so errorText() names those causes
    // plainly.
    if (m_path.trimmed().isEmpty()) {
        m_error = QStringLiteral("No file was chosen");
        return false;
    }
    if (QFileInfo(m_path).isDir()) {
        m_error = QStringLiteral("It is a folder");
        return false;
    }
    const std::optional<QByteArray> bytes = readUserFile(m_path, &m_error);
    if (!bytes)
        return false;
    // decodeExportText clears m_error and sets it only when text contradicts a UTF-16 mark, so a
    // non-empty m_error here means nothing can be read.
    m_text = decodeExportText(*bytes, &m_error);
    if (!m_error.isEmpty())
        return false;
    // Resetting the position and line count lets a second open() read the file again from its
    // start. m_refused is not cleared, so refusals from earlier passes stay in it.
    m_at = 0;
    m_number = 0;
    return true;
}

std::optional<ExportLine> ExportFileReader::next()
{
    // The loop runs until it finds a usable line or reaches the end, so refused and blank lines
    // never reach the caller. Before any successful open() there is no text, and the result is
    // nullopt.
    while (m_at < m_text.size()) {
        ExportLine line;
        line.number = ++m_number;
        // A line ends in CR LF, LF or CR alone, whatever wrote it.
        qsizetype end = m_at;
        while (end < m_text.size() && m_text[end] != u'\n' && m_text[end] != u'\r')
            ++end;
        const QStringView text = QStringView(m_text).mid(m_at, end - m_at);
        m_at = end + 1;
        if (end + 1 < m_text.size() && m_text[end] == u'\r' && m_text[end + 1] == u'\n')
            ++m_at;
        if (text.trimmed().isEmpty())
            continue;
        // split keeps empty pieces, so "a\t\tb" has three fields, and a trailing TAB adds an empty
        // last field.
        const QList<QStringView> raw = text.split(u'\t');
        // Each refusal names the layout's description, the file name without its folder, the line
        // number and the reason.
        const auto refuse = [&](const QString& why) {
            m_refused << QStringLiteral("%1 %2 line %3: %4")
                             .arg(QString::fromLatin1(m_layout.description), QFileInfo(m_path).fileName())
                             .arg(line.number)
                             .arg(why);
        };
        const qsizetype wanted = static_cast<qsizetype>(m_layout.fields.size());
        // More fields than the layout has means a TAB inside a field, which
        // shifts every field after it: such a line is as unreadable as a short one.
        if (raw.size() != wanted) {
            refuse(QStringLiteral("%1 fields where the layout has %2").arg(raw.size()).arg(wanted));
            continue;
        }
        bool usable = true;
        line.fields.reserve(wanted);
        // The loop stops at the first field that fails either check, so each line gives at most
        // one refusal.
        for (qsizetype i = 0; i < wanted && usable; ++i) {
            const ExportField& f = m_layout.fields[static_cast<size_t>(i)];
            QStringView field = raw[i];
            // A field loses its quotes only when it both starts and ends with one; a lone quote
            // stays as it was typed.
            if (field.size() >= 2 && field.startsWith(u'"') && field.endsWith(u'"'))
                field = field.mid(1, field.size() - 2);
            // The cut to the field's width comes before doubled quotes collapse. With width 5,
            // ab""cd is cut to ab""c and then becomes ab"c.
            QString value = field.left(f.width).toString();
            if (value.contains(QLatin1String("\"\"")))
                value.replace(QLatin1String("\"\""), QLatin1String("\""));
            // A NUL or another control character is no text the other program
            // writes: the line is damaged, and a name holding one would be cut.
            if (const qsizetype at = controlCharacter(field); at >= 0) {
                refuse(QStringLiteral("%1 holds the control character U+%2")
                           .arg(QString::fromLatin1(f.name))
                           .arg(field[at].unicode(), 4, 16, QLatin1Char('0')));
                usable = false;
                break;
            }
            bool reads = true;
            // Only whether each conversion reads is used here; the line keeps the text, not the
            // converted value.
            switch (f.kind) {
            case ExportKind::Text: break;
            case ExportKind::Date: reads = exportDate(value).has_value(); break;
            case ExportKind::Amount: reads = exportAmount(value).has_value(); break;
            case ExportKind::Number: reads = exportNumber(value).has_value(); break;
            }
            if (!reads) {
                refuse(QStringLiteral("%1 \"%2\" does not read").arg(QString::fromLatin1(f.name), value.trimmed()));
                usable = false;
            }
            line.fields << value;
        }
        if (usable)
            return line;
    }
    return std::nullopt;
}

} // namespace zarn
