/*
 * Gives every application window its shared behaviour. It reads the look from the settings and
 * applies it to fonts, buttons, entry controls and lists, restores or fits the window's first
 * size, and paints the wallpaper. Open() walks the children that exist when it runs, so the
 * controls must already be built. Focus reaches GainFocus through the MDI sub-window's state
 * signal or through an event filter on the top-level window. Closing asks each component first,
 * then saves the geometry and kills the window, which unregisters it at most once.
 */
#include "framework/windows/AppWindowManager.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>

#include "dictionary/ThreadContext.h"
#include "framework/utility/CurrencyTranslatorClass.h"
#include "framework/utility/Globals.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/ButtonRowLayout.h"
#include "framework/windows/IconTable.h"
#include "framework/windows/SignedOnUser.h"
#include "framework/windows/ThreadManagerClass.h"
#include "framework/windows/WindowComponent.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

constexpr int32_t kStyleItalic = 4096;
constexpr int32_t kStyleUnderline = 8192;
constexpr int32_t kStyleStrikeOut = 16384;
// The low twelve bits hold the weight and the higher bits are flags that combine with it: 700 |
// 4096 = 4796 masks back to 700, so the font is bold, and the 4096 bit also makes it italic.
constexpr int32_t kStyleWeightMask = 0xFFF;
// Used when no list size is set: 10 eighths of the font's height, so a 16-pixel font gives
// 20-pixel table rows.
constexpr int kDefaultRowUnits = 10;

// Only turns attributes on and never off, so a font that is already bold stays bold at style 0.
void applyStyle(QFont& f, int32_t style)
{
    if ((style & kStyleWeightMask) >= 700)
        f.setBold(true);
    if (style & kStyleItalic)
        f.setItalic(true);
    if (style & kStyleUnderline)
        f.setUnderline(true);
    if (style & kStyleStrikeOut)
        f.setStrikeOut(true);
}

// Walks the whole parent chain, so a list or line edit that a combo box holds at any depth counts
// as part of the combo box and is left to it.
bool insideComboBox(const QWidget* w)
{
    for (const QObject* p = w->parent(); p; p = p->parent())
        if (qobject_cast<const QComboBox*>(p))
            return true;
    return false;
}

// Controls the user types into or picks from; they are white unless they have a colour of their own.
bool isEntryControl(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w)
           || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QComboBox*>(w);
}

// A control whose Active Base brush was set keeps its palette unchanged. Otherwise Base becomes
// white in the Active and Inactive groups, and Text becomes black only where no text colour was
// set, so coloured text survives. The Disabled group is left as the style draws it.
void whiteUnlessColoured(QWidget* w)
{
    QPalette p = w->palette();
    if (p.isBrushSet(QPalette::Active, QPalette::Base))
        return;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Base, Qt::white);
        if (!p.isBrushSet(g, QPalette::Text))
            p.setColor(g, QPalette::Text, Qt::black);
    }
    w->setPalette(p);
}

// Lays a window out that is not shown yet as showing it would: each control
// is sent the resize it is owed, parents before children, so that controls
// inside others (a tab's page) have their sizes and can be measured.
void sendPendingResizes(QWidget* top)
{
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->testAttribute(Qt::WA_PendingResizeEvent))
            continue;
        // Clearing the flag before sending means the resize is not sent a second time when the
        // window is later shown.
        w->setAttribute(Qt::WA_PendingResizeEvent, false);
        // An invalid old size, as the first resize of a shown widget has.
        QResizeEvent event(w->size(), QSize());
        QCoreApplication::sendEvent(w, &event);
    }
}

// A widget whose minimum and maximum sizes are equal has a fixed size; fitFirstSize and the column
// scaling leave such windows alone.
bool resizable(const QWidget* frame)
{
    return frame->minimumSize() != frame->maximumSize();
}

} // namespace

// Example: 0x0080FF gives red 255, green 128 and blue 0. Any negative value gives an invalid
// QColor, which callers treat as no colour.
QColor colourFromValue(int32_t value)
{
    if (value < 0)
        return {};
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Each lookup falls back when the entry is missing, so no UseWallpaper entry gives Designed, and
// any value the chain does not name gives Plain.
WindowLook WindowLook::read(const UtilityClass& utility, bool alwaysFlatButtons)
{
    const auto setting = [&utility](const char* section, const char* entry, const char* fallback) {
        return utility.GetSetting(QLatin1String(section), QLatin1String(entry), QLatin1String(fallback));
    };
    WindowLook look;
    const QString use = setting("Defaults", "UseWallpaper", "Default");
    if (use == QLatin1String("Default")) {
        look.wallpaper = Wallpaper::Designed;
    } else if (use == QLatin1String("None")) {
        look.wallpaper = Wallpaper::None;
    } else if (use == QLatin1String("Graphic")) {
        look.wallpaper = Wallpaper::Picture;
        const QString state = setting("Defaults", "WallpaperState", "Tiled");
        // Any other state, including a missing one, tiles.
        look.placement = state == QLatin1String("Center")    ? Placement::Centred
                         : state == QLatin1String("Stretch") ? Placement::Stretched
                                                             : Placement::Tiled;
        look.picture = paths::fromStored(setting("Defaults", "Wallpaper", ""));
    } else if (use == QLatin1String("Colour")) {
        look.wallpaper = Wallpaper::Colour;
        // A missing Background reads "-1" and gives an invalid colour, so paintEvent fills
        // nothing.
        look.background = colourFromValue(setting("Defaults", "Background", "-1").toInt());
    } else {
        look.wallpaper = Wallpaper::Plain;
    }

    // Text that is not a number reads as 0, which means not flat.
    look.flatButtons = alwaysFlatButtons || setting("Config", "UseFlatButtons", "0").toInt() != 0;
    look.listFont = setting("Config", "ListFont", "").trimmed();
    look.listSize = setting("Config", "ListSize", "0").toInt();
    const int32_t colour = setting("Config", "ListColour", "0").toInt();
    // Only positive values count, so a stored 0 (black) or -1 leaves the colour invalid and lists
    // keep the desktop's colour.
    if (colour > 0)
        look.listColour = colourFromValue(colour);
    look.listStyle = setting("Config", "ListStyle", "0").toInt();
    return look;
}

// Starts with a ThreadContext and a UtilityClass of its own. With the WidgetWithChildrenShortcut
// context, F1 fires only while focus is inside this window, so two windows in one frame each
// answer their own F1.
AppWindowManager::AppWindowManager(const QString& procedure, QWidget* parent)
    : QWidget(parent),
      m_procedure(procedure),
      m_threadName(procedure),
      m_ownContext(std::make_unique<ThreadContext>()),
      m_context(m_ownContext.get()),
      UTILITY(std::make_unique<UtilityClass>())
{
    UTILITY->Init();
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, [this] { ShowHelp(); });
}

// Drops the context the delegated constructor made and keeps only a pointer to the caller's, which
// must outlive this window.
AppWindowManager::AppWindowManager(const QString& procedure, ThreadContext& ctx, QWidget* parent)
    : AppWindowManager(procedure, parent)
{
    m_ownContext.reset();
    m_context = &ctx;
}

// Does nothing when Kill already unregistered the window.
AppWindowManager::~AppWindowManager()
{
    unregister();
}

void AppWindowManager::setThreadId(const QString& name, const QString& subId)
{
    m_threadName = name;
    m_subId = subId;
}

void AppWindowManager::setSecurityArea(Area area, int32_t entryMask)
{
    m_area = area;
    m_entryMask = entryMask;
}

// Clears m_killed so a window initialised again can be killed again. Without a security area the
// result is always Done. The security object becomes a component, so it hears focus, reset and
// close events. AddItem ignores duplicates, so a repeated Init does not add it twice.
Level AppWindowManager::Init()
{
    m_killed = false;
    if (m_area) {
        // A station whose user another station deleted acts for nobody.
        if (m_context && !ConfirmSignedOnUser(*m_context))
            return Level::Failed;
        m_security.Init(GlobalSecurity(), *m_area);
        if (m_security.CheckAccess(m_entryMask) != Level::Done)
            return Level::Failed;
        AddItem(&m_security);
    }
    return Level::Done;
}

// Idempotent: components are killed once and before the window leaves the thread manager.
void AppWindowManager::Kill()
{
    if (m_killed)
        return;
    m_killed = true;
    for (WindowComponent* c : m_components)
        c->Kill();
    unregister();
}

// Clearing the flag before removing makes the second call (Kill, then the destructor) do nothing.
void AppWindowManager::unregister()
{
    if (!m_registered)
        return;
    m_registered = false;
    AppThreadManager().RemoveThread(*m_context, m_threadName, m_subId);
}

// The look is applied before the geometry, so fitFirstSize measures lists with their final fonts
// and row heights.
void AppWindowManager::Open()
{
    m_look = WindowLook::read(*UTILITY, ALWAYSFLATBUTTONS);
    applyLook();
    // A row of buttons wraps rather than cut their captions when the window is narrow.
    ButtonRowLayout::wrapButtonRows(layout());
    giveProgramIcon();
    restoreGeometrySettings();
    watchFocus();
}

void AppWindowManager::windowOpened()
{
    for (WindowComponent* c : m_components)
        c->TakeEvent(WindowComponent::Event::OpenWindow);
    // A posted event runs after the events already queued, so RefreshLayout sees the window at its
    // shown size.
    QCoreApplication::postEvent(this, new QEvent(refreshLayoutEventType()));
}

void AppWindowManager::Reset(bool force)
{
    for (WindowComponent* c : m_components)
        c->Reset(force);
}

QString AppWindowManager::Translate(const QString& text) const
{
    return Translator().TranslateString(text).trimmed();
}

QString AppWindowManager::helpTopic() const
{
    return m_helpTopic.isEmpty() ? m_procedure : m_helpTopic;
}

// Example: the topic "MatterWindow.htm" becomes "MatterWindow" and opens "MatterWindow.html" in
// the help folder. A blank topic, or one with '/' or a leading '.', is answered with a message and
// NotAvailable.
Level AppWindowManager::ShowHelp()
{
    QString topic = helpTopic();
    // Topics named after the original help files ("matterwindow.htm") find the same page.
    if (topic.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive))
        topic.chop(4);
    const QString page = paths::helpFolder() + topic + QLatin1String(".html");
    // Topics are names from the code; one that would leave the help folder has no page.
    const bool plainName = !topic.isEmpty() && !topic.contains(QLatin1Char('/')) && !topic.startsWith(QLatin1Char('.'));
    if (!plainName || !QFileInfo(page).isFile()) {
        showMessage(QStringLiteral("Help"), QStringLiteral("There is no help page for this window (%1).").arg(topic),
                    Icon::Information);
        return Level::NotAvailable;
    }
    openHelpPage(page);
    return Level::Done;
}

void openHelpPage(const QString& page)
{
    // The desktop answers later; a page it cannot show is said, with where the file is.
    process::openWithDesktopChecked(page, [page](const QString& reason) {
        showMessage(QStringLiteral("Help"),
                    QStringLiteral("The desktop could not open the help page (%1).|The help file is %2")
                        .arg(reason, page),
                    Icon::Exclamation);
    });
}

void AppWindowManager::setHelpButton(QAbstractButton* button)
{
    // Kept in a QPointer, so a button that is deleted becomes null and RefreshLayout skips it.
    HELPBUTTON = button;
    if (!button)
        return;
    if (button->accessibleName().isEmpty())
        button->setAccessibleName(QStringLiteral("Help"));
    connect(button, &QAbstractButton::clicked, this, [this] { ShowHelp(); });
}

// Null and repeated components are ignored. The list holds raw pointers this class never deletes,
// and its order is the order in which components hear each event.
void AppWindowManager::AddItem(WindowComponent* component)
{
    if (component && std::find(m_components.begin(), m_components.end(), component) == m_components.end())
        m_components.push_back(component);
}

QString AppWindowManager::GetWindowSetting(const QString& entry, const QString& defaultValue) const
{
    // The procedure name is the section, so windows sharing a procedure share their settings.
    return UTILITY->GetSetting(m_procedure, entry, defaultValue);
}

bool AppWindowManager::PutWindowSetting(const QString& entry, const QString& value) const
{
    return UTILITY->PutSetting(m_procedure, entry, value);
}

QEvent::Type AppWindowManager::refreshLayoutEventType()
{
    // Registered once per run; the function-local static is initialised only once.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Only a registered window becomes the active thread. A pending refresh mark is taken and answered
// with Reset(true) before the components hear GainFocus.
void AppWindowManager::GainFocus()
{
    if (m_registered) {
        ThreadManagerClass& tm = AppThreadManager();
        tm.SetActiveThread(*m_context, m_threadName, m_subId);
        if (tm.TakeRefresh(*m_context, m_threadName, m_subId))
            Reset(true);
    }
    for (WindowComponent* c : m_components)
        c->TakeEvent(WindowComponent::Event::GainFocus);
}

// Example: with an average character 7 pixels wide and a font 16 pixels high, side = max(21, 16) =
// 21, and a captionless button sits at x = width − 22, one pixel from the top and the right.
void AppWindowManager::RefreshLayout()
{
    if (HELPBUTTON) {
        // Twelve dialog units square, in the top right corner.
        const int side = std::max(fontMetrics().averageCharWidth() * 3, fontMetrics().height());
        // A button with a caption takes the width the caption needs.
        const int across = HELPBUTTON->text().isEmpty() ? side : std::max(side, HELPBUTTON->sizeHint().width());
        HELPBUTTON->setGeometry(width() - across - 1, 1, across, side);
        // Raised so it stays above controls the layout puts in the same corner.
        HELPBUTTON->raise();
    }
    for (WindowComponent* c : m_components)
        c->TakeEvent(WindowComponent::Event::RefreshLayout);
    update();
}

// Returns the first non-blank answer in component order; later components are not asked.
QString AppWindowManager::unsavedWork() const
{
    for (const WindowComponent* c : m_components)
        if (QString work = c->unsavedWork(); !work.isEmpty())
            return work;
    return {};
}

bool AppWindowManager::TakeCloseEvent()
{
    // Typed work is never dropped unasked: the user sees what the question is about.
    if (!unsavedWork().isEmpty())
        ThreadManagerClass::bringWindowForward(this);
    // Stops at the first component that refuses, so the ones after it are not asked.
    for (WindowComponent* c : m_components)
        if (!c->TakeCloseRequest())
            return false;
    // Even when every component agrees, the close is refused while the thread manager counts a
    // modal hold on this context.
    return !AppThreadManager().holdsModal(*m_context);
}

QWidget* AppWindowManager::frameWidget() const
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return window();
}

void AppWindowManager::giveProgramIcon()
{
    // A window without an icon of its own carries the program's.
    if (!testAttribute(Qt::WA_SetWindowIcon) || windowIcon().isNull())
        setWindowIcon(programIcon());
    // A sub-window or dialog shows its own icon, so it receives a copy of this one.
    if (QWidget* frame = frameWidget(); frame != this)
        frame->setWindowIcon(windowIcon());
}

// Only lists visible within this window and outside combo boxes are measured. Width counts for
// tables only. Example: columns of 300, no row header, frame 2, scroll bar 16, margin 10 and a
// table 280 wide lack 300 + 2 + 16 + 10 − 280 = 48. A negative result means spare room.
QSize AppWindowManager::missingListRoom() const
{
    int wider = 0;
    int taller = 0;
    QAbstractItemView* tallest = nullptr;
    for (QAbstractItemView* list : findChildren<QAbstractItemView*>()) {
        if (insideComboBox(list) || !list->isVisibleTo(this))
            continue;
        const int frameWidth = 2 * list->frameWidth();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
        if (auto* table = qobject_cast<QTableView*>(list)) {
            // Every column at least as wide as its heading asks.
            const QHeaderView* header = table->horizontalHeader();
            int columns = 0;
            for (int c = 0; c < header->count(); ++c)
                if (!header->isSectionHidden(c))
                    columns += std::max(header->sectionSize(c), header->sectionSizeHint(c));
            const int across = table->verticalHeader()->isVisibleTo(table) ? table->verticalHeader()->width() : 0;
            wider = std::max(wider, columns + across + frameWidth + bar + 10 - table->width());
        }
        if (!tallest || list->height() > tallest->height())
            tallest = list;
    }
    // Only a tallest list with no real maximum height is grown; a maximum of at least half
    // QWIDGETSIZE_MAX counts as none.
    if (tallest && tallest->maximumHeight() >= QWIDGETSIZE_MAX / 2) {
        int rowHeight = tallest->sizeHintForRow(0);
        int above = 0;
        if (auto* table = qobject_cast<QTableView*>(tallest)) {
            rowHeight = table->verticalHeader()->defaultSectionSize();
            if (!table->horizontalHeader()->isHidden())
                above = table->horizontalHeader()->sizeHint().height();
        }
        // An empty list has no row 0 to measure, so the font gives the height instead.
        if (rowHeight <= 0)
            rowHeight = tallest->fontMetrics().height() + 4;
        // A row more than asked: a heading row or a sideways scroll bar may take one.
        const int wanted = above + (kFirstListRows + 1) * rowHeight + 2 * tallest->frameWidth()
                           + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tallest);
        taller = wanted - tallest->height();
    }
    return {wider, taller};
}

void AppWindowManager::fitFirstSize()
{
    QWidget* frame = frameWidget();
    QLayout* own = layout();
    // Nothing is fitted without a layout or when either the frame or the window has a fixed size.
    if (!own || !resizable(frame) || !resizable(this))
        return;
    // The room: the frame's window area, or the screen's for a window of its own.
    QRect room;
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    if (sub && sub->mdiArea())
        room = sub->mdiArea()->viewport()->rect();
    else if (const QScreen* screen = frame->screen())
        room = screen->availableGeometry();
    if (room.isEmpty())
        return;
    // What the frame adds around the window (a sub-window's title bar and edges).
    const QSize decoration = (frame == this ? QSize() : frame->sizeHint() - sizeHint()).expandedTo(QSize(0, 0));
    const QSize most = room.size() - decoration;

    QSize size = this->size().expandedTo(sizeHint()).boundedTo(most);
    // The added room is shared among the controls that stretch: measured
    // again after each step, until the lists have what they need.
    for (int step = 0; step < 12; ++step) {
        resize(size);
        own->invalidate();
        own->activate();
        sendPendingResizes(this);
        const QSize missing = missingListRoom();
        const QSize next = (size + missing.expandedTo(QSize(0, 0))).boundedTo(most);
        if (next == size)
            break;
        size = next;
    }
    const QSize outer = size + decoration;
    frame->resize(outer);
    // Wholly within the room, as near where it was placed as that allows.
    const QPoint at = frame == this || sub ? frame->pos() : frame->geometry().topLeft();
    // std::max keeps the upper bound at or above the lower one, which std::clamp requires.
    // Example: a room from 0 to 1023 and a window 600 wide placed at 700 move to 424; a window
    // wider than the room goes to its left edge.
    const int x = std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
    const int y = std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != at)
        frame->move(x, y);
}

// A size is used only when both the width and the height are positive; otherwise the window is
// fitted to its content.
void AppWindowManager::restoreGeometrySettings()
{
    QWidget* frame = frameWidget();
    const int w = GetWindowSetting(QStringLiteral("Width"), QStringLiteral("0")).toInt();
    const int h = GetWindowSetting(QStringLiteral("Height"), QStringLiteral("0")).toInt();
    if (w > 0 && h > 0)
        frame->resize(w, h);
    else
        fitFirstSize();
    const bool maximised = GetWindowSetting(QStringLiteral("Maximised"), QStringLiteral("0")).toInt() != 0;
    const QString xs = GetWindowSetting(QStringLiteral("XPos"));
    const QString ys = GetWindowSetting(QStringLiteral("YPos"));
    if (!xs.isEmpty() && !ys.isEmpty()) {
        int x = xs.toInt();
        int y = ys.toInt();
        // A remembered position off the left or top edge comes back on it.
        if (!maximised) {
            if (x < 0)
                x = 1;
            if (y < 0)
                y = 1;
        }
        frame->move(x, y);
    }
    if (maximised)
        frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
}

// The Maximised flag is always written. A maximised or minimised window leaves the stored position
// and size as they were, so the last normal place comes back.
void AppWindowManager::saveGeometrySettings()
{
    QWidget* frame = frameWidget();
    const bool maximised = frame->isMaximized();
    PutWindowSetting(QStringLiteral("Maximised"), maximised ? QStringLiteral("1") : QStringLiteral("0"));
    if (maximised || frame->isMinimized())
        return;
    PutWindowSetting(QStringLiteral("XPos"), QString::number(frame->x()));
    PutWindowSetting(QStringLiteral("YPos"), QString::number(frame->y()));
    PutWindowSetting(QStringLiteral("Width"), QString::number(frame->width()));
    PutWindowSetting(QStringLiteral("Height"), QString::number(frame->height()));
}

void AppWindowManager::applyLook()
{
    // A picture that is missing or cannot be read leaves the pixmap null, and paintEvent then
    // draws no wallpaper.
    m_wallpaper = {};
    if (m_look.wallpaper == WindowLook::Wallpaper::Picture && !m_look.picture.isEmpty())
        if (const std::optional<QByteArray> bytes = readUserFile(m_look.picture, nullptr))
            m_wallpaper.loadFromData(*bytes);

    // Set on the window, the font reaches every control by inheritance; menus
    // are windows of their own and keep the desktop's font.
    if (!m_look.listFont.isEmpty() || m_look.listStyle != 0) {
        QFont f = font();
        if (!m_look.listFont.isEmpty())
            f.setFamily(m_look.listFont);
        applyStyle(f, m_look.listStyle);
        setFont(f);
    }

    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        const QString caption = b->text();
        if (auto* push = qobject_cast<QPushButton*>(b))
            push->setFlat(m_look.flatButtons && !caption.isEmpty());
        if (!caption.isEmpty() && b->toolTip().isEmpty())
            b->setToolTip(QString(caption).remove(QLatin1Char('&')));
    }

    for (QWidget* w : findChildren<QWidget*>())
        if (isEntryControl(w) && !insideComboBox(w))
            whiteUnlessColoured(w);

    const bool sizable = resizable(this) && resizable(frameWidget());
    for (QAbstractItemView* list : findChildren<QAbstractItemView*>()) {
        if (insideComboBox(list))
            continue;
        // A list of a line or two (15 dialog units or less) keeps the font of the other controls.
        if (list->maximumHeight() <= 15 * list->fontMetrics().height() / 8)
            continue;
        QFont f = list->font();
        // Taken before the new size is set, to give the ratio used to scale the columns below.
        const qreal designedSize = f.pointSizeF();
        if (m_look.listSize > 0)
            f.setPointSize(m_look.listSize);
        list->setFont(f);
        if (m_look.listColour.isValid()) {
            QPalette p = list->palette();
            p.setColor(QPalette::Text, m_look.listColour);
            list->setPalette(p);
        }
        if (auto* table = qobject_cast<QTableView*>(list)) {
            // Row height in dialog units (an eighth of the font's height each).
            const int units = m_look.listSize > 0 ? m_look.listSize : kDefaultRowUnits;
            // Example: size 12 with a 20-pixel font gives max(22, 30) = 30. With no size set, 10
            // units give 25.
            const int rowHeight = std::max(QFontMetrics(f).height() + 2, units * QFontMetrics(f).height() / 8);
            // A minimum of zero lets the default row height go below the style's own minimum.
            table->verticalHeader()->setMinimumSectionSize(0);
            table->verticalHeader()->setDefaultSectionSize(rowHeight);
            // In a window the user can size, the columns grow with the list's
            // font (a column laid out for 8 points is width x size / 8 at
            // another size); what no longer fits scrolls sideways.
            const qreal size = table->font().pointSizeF();
            // With no list size, the size is unchanged and no columns are scaled. Example: 8
            // points designed and 10 set turn a column of 80 into 100.
            if (sizable && designedSize > 0 && size > 0 && size != designedSize) {
                QHeaderView* header = table->horizontalHeader();
                for (int c = 0; c < header->count(); ++c)
                    header->resizeSection(c, qRound(header->sectionSize(c) * size / designedSize));
            }
            if (sizable)
                table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
    }

    update();
}

// Safe to call again: the earlier filter and connection are removed first, so one activation calls
// GainFocus only once.
void AppWindowManager::watchFocus()
{
    if (m_focusSource)
        m_focusSource->removeEventFilter(this);
    disconnect(m_focusConnection);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        m_focusSource = sub;
        m_focusConnection = connect(sub, &QMdiSubWindow::windowStateChanged, this,
                                    [this](Qt::WindowStates before, Qt::WindowStates now) {
                                        // Only the change from inactive to active counts; other
                                        // state changes are ignored.
                                        if (!(before & Qt::WindowActive) && (now & Qt::WindowActive))
                                            GainFocus();
                                    });
    } else {
        m_focusSource = window();
        window()->installEventFilter(this);
    }
}

bool AppWindowManager::event(QEvent* event)
{
    // The custom event is consumed here and never reaches QWidget.
    if (event->type() == refreshLayoutEventType()) {
        RefreshLayout();
        return true;
    }
    return QWidget::event(event);
}

bool AppWindowManager::eventFilter(QObject* watched, QEvent* event)
{
    // The event is passed on, so the watched window still handles its activation.
    if (watched == m_focusSource && event->type() == QEvent::WindowActivate)
        GainFocus();
    return QWidget::eventFilter(watched, event);
}

void AppWindowManager::closeEvent(QCloseEvent* event)
{
    // A refusal leaves the window open and untouched.
    if (!TakeCloseEvent()) {
        event->ignore();
        return;
    }
    // Saved before Kill while the frame still has its place and size.
    saveGeometrySettings();
    Kill();
    event->accept();
}

// Drawn over the base painting. A centred picture keeps its own size and is cropped evenly when
// larger than the window. Designed, None and Plain draw nothing here, and neither does Picture
// when no picture loaded.
void AppWindowManager::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_wallpaper.isNull()) {
        QPainter painter(this);
        switch (m_look.placement) {
        case WindowLook::Placement::Tiled: painter.drawTiledPixmap(rect(), m_wallpaper); break;
        case WindowLook::Placement::Stretched: painter.drawPixmap(rect(), m_wallpaper); break;
        case WindowLook::Placement::Centred: {
            QRect target = m_wallpaper.rect();
            target.moveCenter(rect().center());
            painter.drawPixmap(target, m_wallpaper);
            break;
        }
        }
    } else if (m_look.wallpaper == WindowLook::Wallpaper::Colour && m_look.background.isValid()) {
        QPainter painter(this);
        painter.fillRect(rect(), m_look.background);
    }
}

} // namespace zarn
