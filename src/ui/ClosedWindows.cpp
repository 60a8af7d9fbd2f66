#include "ui/ClosedWindows.h"

#include "ui/theme/Shadow.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QPixmapCache>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace quarn {

namespace {

// The property that marks a window kept ready.
constexpr const char* keptReadyProperty = "quarnKeptReady";
// The property that marks a window whose picture's memory was given back.
constexpr const char* forgottenProperty = "quarnPictureForgotten";

// A window's picture in memory the program draws into, if it has one.
const QImage* pictureOf(QWidget* window)
{
    QBackingStore* picture = window->backingStore();
    const auto* image = picture ? dynamic_cast<const QImage*>(picture->paintDevice()) : nullptr;
    return image && !image->isNull() ? image : nullptr;
}

} // namespace

ClosedWindows::ClosedWindows(Scheduler& scheduler, std::function<void()> giveBack,
    std::function<void(void*, std::size_t)> forget, Recall recall, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_giveBack(std::move(giveBack))
    , m_forget(std::move(forget))
    , m_recall(std::move(recall))
{
    qApp->installEventFilter(this);
}

ClosedWindows::~ClosedWindows()
{
    waitForRecall();
    m_pending.cancel();
    qApp->removeEventFilter(this);
}

bool ClosedWindows::isUsersWindow(const QWidget* widget)
{
    if (!widget->isWindow() || widget->inherits("QSystemTrayIconSys"))
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

bool ClosedWindows::anyShown()
{
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
        [](const QWidget* window) { return window->isVisible() && isUsersWindow(window); });
}

bool ClosedWindows::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A window draws into its picture as the window system shows it
    // (expose) and as it asks to draw again (update request), and it can
    // let its picture go as it hides.
    if (m_waitForRecall && (type == QEvent::Expose || type == QEvent::UpdateRequest || type == QEvent::Hide))
        waitForRecall();
    if ((type == QEvent::Hide || type == QEvent::Show) && watched->isWidgetType()
        && isUsersWindow(static_cast<QWidget*>(watched))) {
        m_pending.cancel();
        if (type == QEvent::Show)
            recall(static_cast<QWidget*>(watched));
        // A window is still visible while it is told that it hides.
        if (type == QEvent::Hide) {
            const QPointer<ClosedWindows> self(this);
            m_pending = m_scheduler.after(grace, [self] {
                if (self)
                    self->release();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

void ClosedWindows::keepReady(QWidget* window)
{
    window->setProperty(keptReadyProperty, true);
}

bool ClosedWindows::isKeptReady(const QWidget* window)
{
    return window->property(keptReadyProperty).toBool();
}

void ClosedWindows::recall(QWidget* window)
{
    if (!window->property(forgottenProperty).toBool())
        return;
    window->setProperty(forgottenProperty, QVariant());
    // A window resized while hidden takes a new picture of its new size.
    const QImage* image = pictureOf(window);
    if (m_recall && image && window->backingStore()->size() == window->size()) {
        waitForRecall();
        m_waitForRecall
            = m_recall(const_cast<uchar*>(image->constBits()), static_cast<std::size_t>(image->sizeInBytes()));
    }
}

void ClosedWindows::waitForRecall()
{
    if (const auto wait = std::exchange(m_waitForRecall, nullptr))
        wait();
}

void ClosedWindows::release()
{
    if (anyShown())
        return;
    std::vector<QWidget*> ready;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() || window->testAttribute(Qt::WA_DontShowOnScreen)
            || window->inherits("QSystemTrayIconSys"))
            continue;
        // A window kept ready keeps its picture, small beside the settings
        // window's: made again, it would cost every showing a new one and
        // the window system's round trips to take it.
        if (isKeptReady(window)) {
            ready.push_back(window);
            continue;
        }
        // The picture's memory goes; the picture and the window-system
        // window stay, so that shown again the window only draws itself
        // whole into it, as it does whenever it shows. Made again, the
        // picture would cost the reopening a window several times its
        // drawing: the window system takes a new picture of that size.
        QBackingStore* picture = window->backingStore();
        if (!picture)
            continue;
        if (const QImage* image = pictureOf(window); m_forget && image) {
            m_forget(const_cast<uchar*>(image->constBits()), static_cast<std::size_t>(image->sizeInBytes()));
            window->setProperty(forgottenProperty, true);
        } else if (picture->size() != QSize(1, 1)) {
            picture->resize(QSize(1, 1));
        }
    }
    forgetShadows();
    QPixmapCache::clear();
    for (QWidget* window : ready) {
        const qreal scale = window->devicePixelRatioF();
        QImage image(window->size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        window->render(&image);
    }
    if (m_giveBack)
        m_giveBack();
}

} // namespace quarn
