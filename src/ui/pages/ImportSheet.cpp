#include "ui/pages/ImportSheet.h"

#include "app/AppModel.h"
#include "ui/pages/PageParts.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/Theme.h"

#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// A gap's menu, as wide as its label at most: a long name (the fallback's,
// say) gives way, cut short, rather than push the row past the sheet.
class GapPopup : public QNPopup {
public:
    explicit GapPopup(Theme& theme)
        : QNPopup(theme, QString(), {std::nullopt, false, false})
    {
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

    QSize minimumSizeHint() const override
    {
        const QSize ideal = sizeHint();
        const QWidget* label = labelWidget();
        const int giving = label ? std::max(0, label->sizeHint().width() - label->minimumSizeHint().width()) : 0;
        return QSize(ideal.width() - giving, ideal.height());
    }
};

} // namespace

GapBadge::GapBadge(Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
{
    setFixedSize(sizeHint());
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize GapBadge::sizeHint() const
{
    const int whole = static_cast<int>(side);
    return QSize(whole, whole);
}

void GapBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(Theme::amberTint));
    painter.drawEllipse(QRectF(rect()));
    painter.setPen(m_theme.color(Theme::amberText));
    painter.setFont(Fonts::system(12, QFont::Bold));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, QStringLiteral("?"));
}

ImportSheet::ImportSheet(Theme& theme, AppModel& model, PendingImport pending, QWidget* parent)
    : SheetFrame(theme, defaultWidth, parent)
    , m_theme(theme)
    , m_model(model)
    , m_state(std::move(pending))
    , m_header(new QNLabel(theme, text(ImportSheetState::title), QString::fromStdString(m_state.headerLine())))
    , m_cancel(new QNButton(theme, text(ImportSheetState::cancel), {QNButtonStyle::Kind::normal, true}))
    , m_import(new QNButton(theme, QString::fromStdString(m_state.importTitle()), {QNButtonStyle::Kind::primary, true}))
{
    addBlock(m_header);

    auto* group = new QNGroup(theme, 0.0);
    const std::vector<ImportGap>& gaps = m_state.pending().gaps;
    for (std::size_t index = 0; index < gaps.size(); ++index) {
        const ImportGap& gap = gaps[index];
        auto* row = new QNRow(theme, index == 0);
        row->setObjectName(QString::fromStdString(gap.id()));
        auto* label = new QNLabel(theme, QString::fromStdString(ImportSheetState::gapMessage(gap, model.platform())),
            QString::fromStdString(ImportSheetState::rulesLine(gap)));
        QNPopup* popup = new GapPopup(theme);
        connect(popup->menu(), &QMenu::aboutToShow, this, [this, index] { fillMenu(index); });
        row->addWidget(new GapBadge(theme));
        row->addWidget(label, 1);
        row->addWidget(popup);
        m_gapLabels.push_back(label);
        m_popups.push_back(popup);
        group->addWidget(row);
    }
    addBlock(group);
    addBlock(new QNNote(theme, text(ImportSheetState::note), Theme::secondary), 8.0);
    addBlock(buttonRow(nullptr, {m_cancel, m_import}));
    setKeys(m_cancel, m_import);

    connect(m_cancel, &QAbstractButton::clicked, this, &ImportSheet::cancel);
    connect(m_import, &QAbstractButton::clicked, this, &ImportSheet::import);
    // An unchosen missing app follows the fallback; names follow the apps.
    for (auto signal : {&AppModel::rulesChanged, &AppModel::browsersChanged, &AppModel::profilesChanged})
        connect(&m_model, signal, this, &ImportSheet::refresh);
    refresh();
}

void ImportSheet::fillMenu(std::size_t index)
{
    QMenu* menu = m_popups.at(index)->menu();
    menu->clear();
    for (const ImportMenuItem& item : ImportSheetState::menu(m_state.pending().gaps.at(index), m_model)) {
        if (item.kind == ImportMenuItem::Kind::divider) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item.title));
        connect(action, &QAction::triggered, this, [this, index, choice = item.target] { choose(index, choice); });
    }
}

void ImportSheet::choose(std::size_t index, std::optional<Target> choice)
{
    m_state.choose(m_state.pending().gaps.at(index), std::move(choice));
    refresh();
}

void ImportSheet::cancel()
{
    m_model.setPendingImport(std::nullopt);
}

void ImportSheet::import()
{
    // Copies: the model ends the pending import, and with it this sheet.
    const PendingImport pending = m_state.pending();
    const ImportChoices choices = m_state.resolutions(m_model.rules().fallback);
    m_model.applyImport(pending, choices);
}

void ImportSheet::refresh()
{
    const Target& fallback = m_model.rules().fallback;
    const std::vector<ImportGap>& gaps = m_state.pending().gaps;
    for (std::size_t index = 0; index < gaps.size(); ++index) {
        QNPopup* popup = m_popups[index];
        const ImportChoiceLabel label = ImportSheetState::label(m_state.choice(gaps[index], fallback), m_model);
        const QString shown = QString::fromStdString(label.text);
        if (label.kind == ImportChoiceLabel::Kind::target) {
            auto* app = qobject_cast<QNAppLabel*>(popup->labelWidget());
            if (!app) {
                app = new QNAppLabel(m_theme, m_model, label.app, shown, 16);
                popup->setLabelWidget(app);
            } else {
                app->setId(label.app);
                app->setName(shown);
            }
            app->adjustSize();
            popup->setAccessibleName(shown);
        } else {
            popup->setLabel(shown);
        }
        popup->updateGeometry();
    }
}

} // namespace quarn
