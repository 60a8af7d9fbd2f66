#include "ui/ClosedWindows.h"

#include "ui/theme/AppIcons.h"
#include "ui/theme/Shadow.h"

#include <QApplication>
#include <QBackingStore>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPixmapCache>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace quarn {

namespace {

// The property that marks a window kept ready.
constexpr const char* keptReadyProperty = "quarnKeptReady";
// The property that marks a window whose picture's memory was given back.
constexpr const char* forgottenProperty = "quarnPictureForgotten";

// Whether the window's picture may be asked for its memory: a Wayland
// client's hidden window has let its window-system window go, and its
// picture then cannot be asked.
bool pictureCanBeAsked(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return (handle && handle->handle()) || !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

// A window's picture in memory the program draws into, if it has one.
const QImage* pictureOf(QWidget* window)
{
    if (!pictureCanBeAsked(window))
        return nullptr;
    QBackingStore* picture = window->backingStore();
    const auto* image = picture ? dynamic_cast<const QImage*>(picture->paintDevice()) : nullptr;
    return image && !image->isNull() ? image : nullptr;
}

// A window rendered here lays its texts out, which loads the fonts they are
// in at the sizes they have on the screen, and draws nothing: no glyph is
// drawn and no picture kept.
class TextsOnly : public QPaintDevice {
public:
    explicit TextsOnly(const QWidget& window)
        : m_window(window)
    {
    }
    ~TextsOnly() override = default;
    TextsOnly(const TextsOnly&) = delete;
    TextsOnly& operator=(const TextsOnly&) = delete;

    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_window.width();
        case PdmHeight:
            return m_window.height();
        case PdmWidthMM:
            return m_window.widthMM();
        case PdmHeightMM:
            return m_window.heightMM();
        case PdmNumColors:
            return 0;
        case PdmDepth:
            return 32;
        case PdmDpiX:
            return m_window.logicalDpiX();
        case PdmDpiY:
            return m_window.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_window.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_window.physicalDpiY();
        case PdmDevicePixelRatio:
            return m_window.devicePixelRatio();
        case PdmDevicePixelRatioScaled:
            return int(m_window.devicePixelRatioF() * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    // Every feature, so that the painter hands everything here rather than
    // drawing some of it into pictures of its own first.
    class Engine : public QPaintEngine {
    public:
        Engine()
            : QPaintEngine(AllFeatures)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override { }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { }
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { }
        void drawTextItem(const QPointF&, const QTextItem&) override { }
        void drawPath(const QPainterPath&) override { }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override { }
        void drawRects(const QRectF*, int) override { }
        void drawRects(const QRect*, int) override { }
        void drawLines(const QLineF*, int) override { }
        void drawLines(const QLine*, int) override { }
        void drawEllipse(const QRectF&) override { }
        void drawEllipse(const QRect&) override { }
        void drawPoints(const QPointF*, int) override { }
        void drawPoints(const QPoint*, int) override { }
        Type type() const override { return User; }
    };

    const QWidget& m_window;
    mutable Engine m_engine;
};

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
    std::vector<QWidget*> given;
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
        if (!picture || !pictureCanBeAsked(window))
            continue;
        given.push_back(window);
        if (const QImage* image = pictureOf(window); m_forget && image) {
            m_forget(const_cast<uchar*>(image->constBits()), static_cast<std::size_t>(image->sizeInBytes()));
            window->setProperty(forgottenProperty, true);
        } else if (picture->size() != QSize(1, 1)) {
            picture->resize(QSize(1, 1));
        }
    }
    // Qt keeps every font it drew with, with the file mapped, its face and
    // the pictures of its glyphs, and lets them go only past a few
    // megabytes: each page of the settings window the user visited adds
    // its own. Loading a font again is most of what its text costs a
    // window shown again, its glyphs' pictures are not: so every font goes,
    // and the fonts of what the windows whose pictures went show now are
    // loaded again at once, without their glyphs. The widgets' fonts notice
    // by themselves.
    QFont::cleanup();
    for (QWidget* window : given) {
        TextsOnly texts(*window);
        window->render(&texts, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // After the fonts: laying the texts out may make these again.
    forgetShadows();
    AppIcons::forgetFiles();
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
