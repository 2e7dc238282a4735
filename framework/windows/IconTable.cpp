#include "framework/windows/IconTable.h"

#include <QHash>

namespace zarn {

namespace {

// Picture stems (the name without "~", extension, "_u"/"_d" and "small").
const QHash<QString, QString>& table()
{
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

QString stem(const QString& pictureName)
{
    QString s = pictureName.trimmed().toLower();
    if (s.startsWith(QLatin1Char('~')))
        s.remove(0, 1);
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        s.truncate(dot);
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
    return table().value(stem(pictureName));
}

QIcon iconFor(const QString& pictureName)
{
    const QString name = themeIconName(pictureName);
    if (name.isEmpty())
        return {};
    static const bool themed = [] {
        // Without a desktop theme Qt looks in "hicolor" only, which has none of these.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(themed);
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return QIcon::fromTheme(name + QLatin1String("-symbolic"));
}

} // namespace zarn
