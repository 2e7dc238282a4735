/*
 * Turns the picture file names that windows use into freedesktop theme icons. A name is cut down
 * to a stem and looked up in a fixed table, and the theme icon for the result is loaded after Qt's
 * theme fallback and search folders have been set up once. For the highlighted and pressed looks,
 * the icon is painted onto a translucent rounded backdrop at several sizes, and each result is
 * cached by theme name and look. The stem "zarn" skips the table and returns the program's own
 * icon, which is drawn in code once and kept. A stem missing from the table gives a null icon.
 */
#include "framework/windows/IconTable.h"

#include <algorithm>

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStandardPaths>

namespace zarn {

namespace {

// Picture stems (the name without "~", extension, "_u"/"_d" and "small").
const QHash<QString, QString>& table()
{
    // A function-local static, so it is built on the first call and shared afterwards. Several
    // stems map to the same theme name (calendar_1, calendar_7 and calendar_31 all give
    // x-office-calendar). A lookup that misses gets an empty string from value().
    static const QHash<QString, QString> t{
        {QStringLiteral("authorities"), QStringLiteral("accessories-dictionary")},
        {QStringLiteral("calendar_1"), QStringLiteral("x-office-calendar")},
        {QStringLiteral("calendar_7"), QStringLiteral("x-office-calendar")},
        {QStringLiteral("calendar_31"), QStringLiteral("x-office-calendar")},
        {QStringLiteral("cancel"), QStringLiteral("process-stop")},
        {QStringLiteral("chronology"), QStringLiteral("document-open-recent")},
        {QStringLiteral("close"), QStringLiteral("window-close")},
        {QStringLiteral("contact"), QStringLiteral("x-office-address-book")},
        {QStringLiteral("contact_new"), QStringLiteral("contact-new")},
        {QStringLiteral("copy"), QStringLiteral("edit-copy")},
        {QStringLiteral("cut"), QStringLiteral("edit-cut")},
        {QStringLiteral("diary"), QStringLiteral("x-office-calendar")},
        {QStringLiteral("diary_delete"), QStringLiteral("edit-delete")},
        {QStringLiteral("diary_edit"), QStringLiteral("document-edit")},
        {QStringLiteral("diary_new"), QStringLiteral("appointment-new")},
        {QStringLiteral("duplicate"), QStringLiteral("edit-copy")},
        {QStringLiteral("email"), QStringLiteral("mail-message-new")},
        {QStringLiteral("estimate"), QStringLiteral("accessories-calculator")},
        {QStringLiteral("excel"), QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("expenses"), QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("filter"), QStringLiteral("system-search")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("folderup"), QStringLiteral("go-up")},
        {QStringLiteral("generic_delete"), QStringLiteral("edit-delete")},
        {QStringLiteral("generic_edit"), QStringLiteral("document-edit")},
        {QStringLiteral("generic_new"), QStringLiteral("document-new")},
        {QStringLiteral("groupby"), QStringLiteral("view-list-bullet")},
        {QStringLiteral("iexplorer"), QStringLiteral("web-browser")},
        {QStringLiteral("img"), QStringLiteral("image-x-generic")},
        {QStringLiteral("invoices"), QStringLiteral("x-office-document")},
        {QStringLiteral("label"), QStringLiteral("document-print")},
        {QStringLiteral("letters"), QStringLiteral("x-office-document")},
        {QStringLiteral("matter"), QStringLiteral("folder")},
        {QStringLiteral("outlook"), QStringLiteral("mail-send-receive")},
        {QStringLiteral("pack"), QStringLiteral("folder-documents")},
        {QStringLiteral("paste"), QStringLiteral("edit-paste")},
        {QStringLiteral("pdf"), QStringLiteral("x-office-document")},
        {QStringLiteral("phone"), QStringLiteral("call-start")},
        {QStringLiteral("powerpoint"), QStringLiteral("x-office-presentation")},
        {QStringLiteral("print"), QStringLiteral("document-print")},
        {QStringLiteral("receipts"), QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("reports"), QStringLiteral("document-print-preview")},
        {QStringLiteral("reset"), QStringLiteral("view-refresh")},
        {QStringLiteral("save"), QStringLiteral("document-save")},
        {QStringLiteral("search"), QStringLiteral("edit-find")},
        {QStringLiteral("skype"), QStringLiteral("call-start")},
        {QStringLiteral("sort_asc"), QStringLiteral("view-sort-ascending")},
        {QStringLiteral("tagall"), QStringLiteral("edit-select-all")},
        {QStringLiteral("tagon"), QStringLiteral("object-select")},
        {QStringLiteral("task"), QStringLiteral("task-due")},
        {QStringLiteral("tasks"), QStringLiteral("task-due")},
        {QStringLiteral("tasks_delete"), QStringLiteral("edit-delete")},
        {QStringLiteral("tasks_edit"), QStringLiteral("document-edit")},
        {QStringLiteral("tasks_new"), QStringLiteral("list-add")},
        {QStringLiteral("template"), QStringLiteral("text-x-generic-template")},
        {QStringLiteral("template_nosave"), QStringLiteral("text-x-generic-template")},
        {QStringLiteral("timecost"), QStringLiteral("preferences-system-time")},
        {QStringLiteral("timecost_new"), QStringLiteral("appointment-new")},
        {QStringLiteral("tools"), QStringLiteral("preferences-system")},
        {QStringLiteral("txt"), QStringLiteral("text-x-generic")},
        {QStringLiteral("untagall"), QStringLiteral("edit-clear-all")},
        {QStringLiteral("word"), QStringLiteral("x-office-document")},
    };
    return t;
}

// The name without "~" and extension, in lower case.
QString bareName(const QString& pictureName)
{
    // Trims before lower-casing and strips only one leading "~". Only the last dot cuts, so "
    // ~Icon_Save_U.ICO " gives "icon_save_u" and "a.b.ico" gives "a.b".
    QString s = pictureName.trimmed().toLower();
    if (s.startsWith(QLatin1Char('~')))
        s.remove(0, 1);
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        s.truncate(dot);
    return s;
}

// Each affix is removed at most once, in this order. For example, "~small_copy_u.ico" becomes
// "small_copy_u", then "small_copy" after "_u", then "copy" after "small_". Because "_u"/"_d" is
// tested before "_small", a name such as "x_d_small" keeps its "_d" and ends up as "x_d".
QString stem(const QString& pictureName)
{
    QString s = bareName(pictureName);
    if (s.startsWith(QLatin1String("icon_")))
        s.remove(0, 5);
    if (s.endsWith(QLatin1String("_u")) || s.endsWith(QLatin1String("_d")))
        s.chop(2);
    if (s.endsWith(QLatin1String("_small")))
        s.chop(6);
    if (s.startsWith(QLatin1String("small_")))
        s.remove(0, 6);
    return s;
}

} // namespace

QString themeIconName(const QString& pictureName)
{
    // Any stem that is not in the table, including the stem of an empty name, gives an empty
    // string.
    return table().value(stem(pictureName));
}

namespace {

QIcon themeIcon(const QString& name)
{
    // The lambda runs once, on the first call, and changes process-wide QIcon settings. Those
    // settings affect every later QIcon::fromTheme in the program, not only these lookups, and
    // they are in place before the first hasThemeIcon check below.
    static const bool themed = [] {
        // Without a desktop theme Qt looks in "hicolor" only, which has none of these.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        // Some platforms (offscreen, minimal) name no theme and no icon folders at all.
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("hicolor"));
        // Qt's own search paths stay first and in their order. Each "icons" folder under the
        // generic data locations is appended only if it is not already listed, so no folder is
        // searched twice.
        QStringList folders = QIcon::themeSearchPaths();
        for (const QString& f : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                          QStandardPaths::LocateDirectory))
            if (!folders.contains(f))
                folders << f;
        QIcon::setThemeSearchPaths(folders);
        return true;
    }();
    Q_UNUSED(themed);
    // The "-symbolic" variant of the name is tried only when the plain name is not in the theme.
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return QIcon::fromTheme(name + QLatin1String("-symbolic"));
}

// The icon drawn on a rounded backdrop of the highlight colour: light when
// highlighted; stronger, and the picture nudged down and right, when pressed.
QIcon withBackdrop(const QIcon& icon, IconLook look)
{
    // Any look other than Pressed gets the highlight treatment. The colour comes from the palette
    // at the moment of drawing; pressed gets a border darkened by the factor 130 and fill alpha
    // 150, while highlighted gets the plain colour as border and alpha 70.
    const bool pressed = look == IconLook::Pressed;
    QColor fill = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    const QColor edge = pressed ? fill.darker(130) : fill;
    fill.setAlpha(pressed ? 150 : 70);
    QIcon out;
    // Several fixed sizes are added so that QIcon can pick the pixmap nearest to the size a button
    // asks for.
    for (const int size : {16, 22, 24, 32, 48}) {
        QPixmap canvas(size, size);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(edge, 1));
        p.setBrush(fill);
        // The 0.5 offset puts the 1-pixel pen on pixel centres so the border is drawn crisply. The
        // corner radius is size/6; for example, 24 gives 4.
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
        // The picture keeps one size and is only shifted. For size 32: inset 3, shift 2 when
        // pressed, so the rect is (5,5,26,26), or (3,3,26,26) otherwise. For size 16: inset 1,
        // shift 1, giving (2,2,14,14) when pressed.
        const int inset = std::max(1, size / 10);
        const int shift = pressed ? std::max(1, size / 16) : 0;
        const QRect picture(inset + shift, inset + shift, size - 2 * inset, size - 2 * inset);
        icon.paint(&p, picture);
        // Painting is ended before the pixmap is added, so the icon holds the finished drawing.
        p.end();
        out.addPixmap(canvas);
    }
    return out;
}

} // namespace

IconLook lookOf(const QString& pictureName)
{
    // Tests bareName, not stem, so the "_d" must be the last part before the extension.
    // "~icon_save_d.ico" is Highlighted, but "x_d_small" is Normal.
    return bareName(pictureName).endsWith(QLatin1String("_d")) ? IconLook::Highlighted : IconLook::Normal;
}

QIcon iconFor(const QString& pictureName)
{
    return iconFor(pictureName, IconLook::Normal);
}

QIcon programIcon()
{
    // Drawn, not read: a dark blue tile with a white "Z" and a gold rule under it.
    static const QIcon icon = [] {
        QIcon out;
        for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
            QPixmap canvas(size, size);
            canvas.fill(Qt::transparent);
            QPainter p(&canvas);
            p.setRenderHint(QPainter::Antialiasing);
            const qreal s = size;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x1f, 0x3a, 0x5f));
            p.drawRoundedRect(QRectF(0, 0, s, s), s / 6, s / 6);
            // The width never drops below 1.5 pixels; at 16 it is 16/9 ≈ 1.78. The square cap and
            // miter join keep the letter's ends and corners sharp.
            QPen pen(Qt::white, std::max(1.5, s / 9), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // The polyline runs top-left, top-right, bottom-left, bottom-right, which draws the
            // two bars and the diagonal in one stroke.
            const QPointF z[] = {{s * 0.27, s * 0.24}, {s * 0.73, s * 0.24}, {s * 0.27, s * 0.70}, {s * 0.73, s * 0.70}};
            p.drawPolyline(z, 4);
            // A flat cap makes the rule stop exactly at 22% and 78% of the width.
            p.setPen(QPen(QColor(0xe0, 0xb0, 0x40), std::max(1.0, s / 14), Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(s * 0.22, s * 0.84), QPointF(s * 0.78, s * 0.84));
            p.end();
            out.addPixmap(canvas);
        }
        return out;
    }();
    return icon;
}

QIcon iconFor(const QString& pictureName, IconLook look)
{
    // Checked before the table, which has no "zarn" entry.
    if (stem(pictureName) == QLatin1String("zarn"))
        return programIcon();
    const QString name = themeIconName(pictureName);
    if (name.isEmpty())
        return {};
    const QIcon icon = themeIcon(name);
    // Normal icons are returned straight from the theme, and a null icon is never put on a
    // backdrop or cached.
    if (look == IconLook::Normal || icon.isNull())
        return icon;
    // Drawn once per picture and look: windows ask again on every hover.
    static QHash<QString, QIcon> drawn;
    // The key is built from the theme name, not the picture name, so pictures that share a theme
    // icon share a drawing. For example, "copy" and "duplicate" both use "edit-copyh" when
    // highlighted.
    const QString key = name + QLatin1Char(look == IconLook::Pressed ? 'p' : 'h');
    auto it = drawn.constFind(key);
    if (it == drawn.constEnd())
        it = drawn.insert(key, withBackdrop(icon, look));
    return *it;
}

} // namespace zarn
