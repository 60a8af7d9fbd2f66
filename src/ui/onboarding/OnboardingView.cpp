#include "ui/onboarding/OnboardingView.h"

#include "app/AppModel.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingPages.h"
#include "ui/onboarding/OnboardingParts.h"
#include "ui/onboarding/OnboardingState.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

constexpr int rowSides = 12;
constexpr int rowTop = 12;
constexpr int rowBottom = 14;

} // namespace

OnboardingView::OnboardingView(Theme& theme, OnboardingFlow& flow, const QString& iconFile, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_flow(flow)
    , m_iconFile(iconFile)
    , m_strip(new QWidget(this))
    , m_dots(new StepDots(theme, flow.state(), m_strip))
    , m_buttonRow(new QWidget(this))
    , m_edge(new CardEdge(theme, cardRadius, this))
{
    setFont(Fonts::system(13));
    m_strip->setAccessibleName(OnboardingTexts::stepLabel(flow.state().step()));

    const QNButtonStyle large{QNButtonStyle::Kind::normal, true};
    m_back = new QNButton(theme, QStringLiteral("Back"), large, m_buttonRow);
    m_secondary = new QNButton(theme, QString(), {QNButtonStyle::Kind::ghost, true}, m_buttonRow);
    m_primary = new QNButton(theme, QString(), {QNButtonStyle::Kind::primary, true}, m_buttonRow);
    auto* row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(rowSides, rowTop, rowSides, rowBottom);
    row->setSpacing(10);
    row->addWidget(m_back);
    row->addStretch();
    row->addWidget(m_secondary);
    row->addWidget(m_primary);
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_flow.goBack(); });
    connect(m_secondary, &QAbstractButton::clicked, this, [this] { m_flow.advance(true); });
    connect(m_primary, &QAbstractButton::clicked, this, [this] { m_flow.advance(false); });

    OnboardingState& state = flow.state();
    connect(&state, &OnboardingState::stepChanged, this, [this] {
        m_strip->setAccessibleName(OnboardingTexts::stepLabel(m_flow.state().step()));
        showPage();
    });
    connect(&state, &OnboardingState::changed, this, [this] {
        refreshButtons();
        layOut();
    });
    connect(&flow.model(), &AppModel::changed, this, &OnboardingView::refreshButtons);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    showPage();
}

QRectF OnboardingView::cardRect() const
{
    const double top = 2.0 * m_flow.state().lightsMidY();
    const double bottom = m_buttonRow->sizeHint().height();
    return QRectF(cardInset, top, width() - 2 * cardInset, std::max(0.0, height() - top - bottom));
}

void OnboardingView::pressPrimary()
{
    if (m_primary->isVisible() && m_primary->isEnabled())
        m_primary->click();
}

std::vector<QWidget*> OnboardingView::tabOrder() const
{
    std::vector<QWidget*> page;
    std::vector<QWidget*> buttons;
    const QWidget* top = window();
    for (QWidget* widget = top->nextInFocusChain(); widget != top; widget = widget->nextInFocusChain()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled() || !widget->isVisibleTo(top)
            || !isAncestorOf(widget))
            continue;
        (m_buttonRow->isAncestorOf(widget) ? buttons : page).push_back(widget);
    }
    page.insert(page.end(), buttons.begin(), buttons.end());
    return page;
}

bool OnboardingView::focusNextPrevChild(bool next)
{
    const std::vector<QWidget*> order = tabOrder();
    if (order.empty())
        return QWidget::focusNextPrevChild(next);
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    const auto at = std::find(order.begin(), order.end(), QApplication::focusWidget()) - order.begin();
    std::ptrdiff_t to = next ? 0 : count - 1;
    if (at < count)
        to = (at + (next ? 1 : count - 1)) % count;
    order[static_cast<std::size_t>(to)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void OnboardingView::showPage()
{
    // Hidden first, so that the page sees itself go.
    if (m_page)
        m_page->hide();
    delete m_page;
    const OnboardingPageContext context{m_theme, m_flow, m_iconFile, cardRadius};
    switch (m_flow.state().step()) {
    case OnboardingState::welcome:
        m_page = new WelcomePage(context, this);
        break;
    case OnboardingState::defaultBrowser:
        m_page = new DefaultBrowserPage(context, this);
        break;
    case OnboardingState::starterRules:
        m_page = new StarterRulesPage(context, this);
        break;
    default:
        m_page = new AllSetPage(context, this);
        break;
    }
    refreshButtons();
    layOut();
    m_page->show();
}

void OnboardingView::refreshButtons()
{
    const OnboardingTexts::Buttons buttons = m_flow.buttons();
    m_back->setVisible(buttons.back);
    m_secondary->setVisible(buttons.secondary.has_value());
    m_secondary->setText(buttons.secondary.value_or(QString()));
    m_primary->setText(buttons.primary);
    m_buttonRow->layout()->activate();
}

void OnboardingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void OnboardingView::layOut()
{
    const int stripHeight = static_cast<int>(std::lround(2.0 * m_flow.state().lightsMidY()));
    m_strip->setGeometry(0, 0, width(), stripHeight);
    m_dots->move(static_cast<int>(width() - dotsTrailing) - m_dots->width(), (stripHeight - m_dots->height()) / 2);
    const int rowHeight = m_buttonRow->sizeHint().height();
    m_buttonRow->setGeometry(0, height() - rowHeight, width(), rowHeight);
    if (m_page)
        m_page->setGeometry(cardRect().toAlignedRect());
    m_edge->setGeometry(cardRect().toAlignedRect());
    m_edge->raise();
    update();
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    paintShadow(painter, card, cardRadius, 0.05, 1.5, 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(Theme::page));
    painter.drawRoundedRect(card, cardRadius, cardRadius);
}

} // namespace quarn
