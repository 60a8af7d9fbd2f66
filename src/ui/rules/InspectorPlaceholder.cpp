#include "ui/rules/InspectorPlaceholder.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "app/TargetTexts.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quarn {

namespace {

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

InspectorPlaceholder::InspectorPlaceholder(Theme& theme, AppModel& model, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_selection(ChartSelection::fallback())
    , m_title(new QLabel)
    , m_subtitle(new QNElidedText)
{
    m_title->setTextFormat(Qt::PlainText);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 14, 14, 14);
    column->setSpacing(2);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    bar->addWidget(m_title, 1);
    if (close) {
        m_close = new QNButton(theme, QString(), {QNButtonStyle::Kind::ghost, false});
        m_close->setSymbol("xmark", 11, QFont::DemiBold);
        m_close->setAccessibleName(QStringLiteral("Close"));
        m_close->setToolTip(QStringLiteral("Close"));
        connect(m_close, &QAbstractButton::clicked, this, std::move(close));
        bar->addWidget(m_close, 0, Qt::AlignTop);
    }
    column->addLayout(bar);
    column->addWidget(m_subtitle);
    column->addStretch(1);
    connect(&m_theme, &Theme::changed, this, &InspectorPlaceholder::applyTheme);
    connect(&m_model, &AppModel::changed, this, &InspectorPlaceholder::refresh);
    applyTheme();
    refresh();
}

void InspectorPlaceholder::setSelection(const ChartSelection& selection)
{
    m_selection = selection;
    refresh();
}

QString InspectorPlaceholder::title() const
{
    return m_title->text();
}

QString InspectorPlaceholder::subtitle() const
{
    return m_subtitle->text();
}

void InspectorPlaceholder::refresh()
{
    const RulesFile& file = m_model.rules();
    switch (m_selection.kind) {
    case ChartSelection::Kind::rule: {
        const auto found = std::find_if(
            file.rules.begin(), file.rules.end(), [this](const Rule& rule) { return rule.id == m_selection.ruleID; });
        if (found == file.rules.end()) {
            m_title->setText(QStringLiteral("Rule"));
            m_subtitle->setText(QString());
        } else {
            const auto position = found - file.rules.begin() + 1;
            m_title->setText(QString::fromStdString(appName(m_model.platform(), found->from)));
            m_subtitle->setText(
                QStringLiteral("Rule %1 · %2").arg(position).arg(QString::fromStdString(summary(found->match))));
        }
        break;
    }
    case ChartSelection::Kind::fallback:
        m_title->setText(QStringLiteral("Everything else"));
        m_subtitle->setText(QString::fromStdString(m_model.targetLabel(file.fallback)));
        break;
    case ChartSelection::Kind::destination:
        m_title->setText(QString::fromStdString(appName(m_model.platform(), m_selection.target.app)));
        m_subtitle->setText(
            QString::fromStdString(m_model.profileLabel(m_selection.target.app, m_selection.target.profile)));
        break;
    }
}

void InspectorPlaceholder::applyTheme()
{
    m_title->setFont(Fonts::system(15, QFont::DemiBold));
    setTextColor(m_title, m_theme.color(Theme::ink));
    m_subtitle->setFont(Fonts::system(12));
    setTextColor(m_subtitle, m_theme.color(Theme::secondary));
    update();
}

void InspectorPlaceholder::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.color(Theme::page));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, 0.5, height()), m_theme.color(Theme::hairline));
}

} // namespace quarn
