#include "ui/settings/SettingsView.h"

#include "app/AppModel.h"
#include "ui/settings/SettingsChrome.h"
#include "ui/settings/SettingsPages.h"
#include "ui/settings/Sidebar.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace quarn {

namespace {

constexpr double cardRadius = 12.0;

} // namespace

// The rounded card the page lies on, with a hairline inside its edge and a
// faint shadow under it. The page is kept inside its corners.
class PageCard : public QWidget {
public:
    PageCard(Theme& theme, QWidget* parent)
        : QWidget(parent)
        , m_theme(theme)
        , m_host(new QWidget(this))
        , m_edge(new CardEdge(theme, cardRadius, this))
    {
        auto* layout = new QVBoxLayout(m_host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        new ShadowUnder(this, [this] { return ShadowShape{QRectF(rect()), cardRadius, 0.05, 1.5, 1.0}; });
        connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    void setPage(QWidget* page)
    {
        m_host->layout()->addWidget(page);
        m_edge->raise();
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        m_host->setGeometry(rect());
        m_edge->setGeometry(rect());
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()), cardRadius, cardRadius);
        m_host->setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.color(Theme::page));
        painter.drawRoundedRect(QRectF(rect()), cardRadius, cardRadius);
    }

private:
    Theme& m_theme;
    QWidget* m_host;
    CardEdge* m_edge;
};

// Dims the window behind the drawer and casts the drawer's shadow; a press
// on it closes the drawer.
class Scrim : public QWidget {
public:
    Scrim(SettingsChrome& chrome, QWidget* parent)
        : QWidget(parent)
        , m_chrome(chrome)
    {
        setAccessibleName(QStringLiteral("Close sidebar"));
    }

    void place(double opacity, const QRectF& drawer)
    {
        m_opacity = opacity;
        m_drawer = drawer;
        update();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_chrome.setSideOpen(false);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor dim(Qt::black);
        dim.setAlphaF(static_cast<float>(m_opacity));
        painter.fillRect(rect(), dim);
        // The drawer's shadow: black at 18%, softened over 16 and moved 12
        // to the right, so it shows only past the drawer's trailing edge,
        // fading out over 28. It fades with the scrim.
        const double shown = m_opacity / SettingsGeometry::scrimOpacity;
        const double reach = 12.0 + 16.0;
        QLinearGradient shadow(m_drawer.right(), 0.0, m_drawer.right() + reach, 0.0);
        const auto black = [shown](double alpha) {
            QColor color(Qt::black);
            color.setAlphaF(static_cast<float>(alpha * shown));
            return color;
        };
        shadow.setColorAt(0.0, black(0.18 * 0.85));
        shadow.setColorAt(12.0 / reach, black(0.18 * 0.5));
        shadow.setColorAt(0.75, black(0.18 * 0.12));
        shadow.setColorAt(1.0, black(0.0));
        painter.fillRect(QRectF(m_drawer.right(), m_drawer.top(), reach, m_drawer.height()), shadow);
    }

private:
    SettingsChrome& m_chrome;
    double m_opacity = 0.0;
    QRectF m_drawer;
};

namespace {

// The drawer's own background, the window colour, under its sidebar.
class DrawerPanel : public QWidget {
public:
    DrawerPanel(Theme& theme, QWidget* parent)
        : QWidget(parent)
        , m_theme(theme)
    {
        connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_theme.color(Theme::window)); }

private:
    Theme& m_theme;
};

} // namespace

SettingsView::SettingsView(Theme& theme, AppModel& model, SettingsChrome& chrome, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_chrome(chrome)
    , m_environment(new WindowEnvironment(chrome, this))
    , m_sidebarShown(theme.clock(), 1.0, this)
    , m_drawerOpen(theme.clock(), 0.0, this)
    , m_shownPage(model.settingsPage())
{
    setMouseTracking(true);
    m_sidebar = new Sidebar(theme, model, nullptr, this);
    m_card = new PageCard(theme, this);
    m_scrim = new Scrim(chrome, this);
    m_drawerPanel = new DrawerPanel(theme, this);
    m_drawer = new Sidebar(
        theme, model, [this] { m_chrome.setSideOpen(false); }, m_drawerPanel);
    auto* drawerLayout = new QVBoxLayout(m_drawerPanel);
    drawerLayout->setContentsMargins(0, 0, 0, 0);
    drawerLayout->addWidget(m_drawer);
    m_scrim->hide();
    m_drawerPanel->hide();

    m_page = SettingsPages::make(m_shownPage, {theme, model, *m_environment});
    m_card->setPage(m_page);

    connect(&m_sidebarShown, &Animated::changed, this, &SettingsView::relayout);
    connect(&m_drawerOpen, &Animated::changed, this, &SettingsView::relayout);
    connect(&m_chrome, &SettingsChrome::sideOpenChanged, this, &SettingsView::followSideOpen);
    connect(&m_model, &AppModel::settingsPageChanged, this, &SettingsView::showPage);
    connect(&m_theme, &Theme::changed, this, &SettingsView::applyTheme);
    applyTheme();
}

SettingsView::~SettingsView() = default;

QWidget* SettingsView::card() const
{
    return m_card;
}

QWidget* SettingsView::scrim() const
{
    return m_scrim;
}

WindowLayout SettingsView::layout() const
{
    return m_environment->layout();
}

SettingsGeometry SettingsView::geometryNow() const
{
    return SettingsGeometry::at(QSizeF(size()), m_sidebarShown.value(), m_drawerOpen.value());
}

void SettingsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    followWidth();
    relayout();
}

void SettingsView::followWidth()
{
    const WindowLayout layout = WindowLayout::forWidth(width());
    const bool first = !m_placed;
    m_placed = true;
    if (!first && layout == m_environment->layout())
        return;
    m_environment->setLayout(layout);
    const double shown = layout.narrow ? 0.0 : 1.0;
    if (first)
        m_sidebarShown.jumpTo(shown);
    else
        m_sidebarShown.animateTo(shown, layoutSpring());
    // The drawer never outlives a widening: it goes at once, with the scrim.
    if (!layout.narrow) {
        m_drawerOpen.jumpTo(0.0);
        m_chrome.setSideOpen(false);
    } else if (first && m_chrome.sideOpen()) {
        m_drawerOpen.jumpTo(1.0);
    }
}

void SettingsView::followSideOpen(bool open)
{
    if (!layout().narrow) {
        m_drawerOpen.jumpTo(0.0);
        return;
    }
    m_drawerOpen.animateTo(open ? 1.0 : 0.0, SettingsChrome::drawerSpring());
}

void SettingsView::relayout()
{
    const SettingsGeometry geometry = geometryNow();
    m_sidebar->setGeometry(geometry.sidebar.toRect());
    m_sidebar->setVisible(geometry.showsSidebar());
    if (geometry.sidebarOpacity > 0.0 && geometry.sidebarOpacity < 1.0) {
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_sidebar->graphicsEffect());
        if (!fade) {
            fade = new QGraphicsOpacityEffect(m_sidebar);
            m_sidebar->setGraphicsEffect(fade);
        }
        fade->setOpacity(geometry.sidebarOpacity);
    } else if (m_sidebar->graphicsEffect()) {
        m_sidebar->setGraphicsEffect(nullptr);
    }
    m_card->setGeometry(geometry.card.toRect());

    const bool drawer = geometry.showsDrawer();
    m_scrim->setGeometry(rect());
    m_scrim->place(geometry.scrim, geometry.drawer);
    m_scrim->setVisible(drawer);
    m_drawerPanel->setGeometry(geometry.drawer.toRect());
    m_drawerPanel->setVisible(drawer);
    if (drawer) {
        m_scrim->raise();
        m_drawerPanel->raise();
    }
}

void SettingsView::showPage()
{
    const SettingsPage page = m_model.settingsPage();
    if (page == m_shownPage && m_page)
        return;
    m_shownPage = page;
    // The old page may be what asked for the change: let it finish first.
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = SettingsPages::make(page, {m_theme, m_model, *m_environment});
    m_card->setPage(m_page);
}

void SettingsView::applyTheme()
{
    setFont(Fonts::system(13));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, m_theme.color(Theme::ink));
    palette.setColor(QPalette::Text, m_theme.color(Theme::ink));
    setPalette(palette);
}

} // namespace quarn
