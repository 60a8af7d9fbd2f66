#include "ui/pages/ReportSheet.h"

#include "app/AppModel.h"
#include "platform/Clock.h"
#include "platform/SystemInfo.h"
#include "ui/ProgramImages.h"
#include "ui/pages/PageParts.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNCheck.h"
#include "ui/theme/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace quarn {

namespace {

QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// Presses on a check box's label toggle the box, as presses on the box do.
class LabelToggles : public QObject {
public:
    LabelToggles(QWidget* label, QAbstractButton* check)
        : QObject(label)
        , m_check(check)
    {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && m_check->isEnabled()) {
            m_check->click();
            return true;
        }
        return false;
    }

private:
    QAbstractButton* m_check;
};

} // namespace

PreviewBox::PreviewBox(Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
{
    setFont(Fonts::system(fontSize));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void PreviewBox::setLines(std::vector<QString> lines)
{
    m_lines = std::move(lines);
    updateGeometry();
    update();
}

QString PreviewBox::shownLine(std::size_t index) const
{
    const double room = std::max(0.0, width() - 2.0 * padding);
    return QFontMetricsF(font()).elidedText(m_lines.at(index), Qt::ElideMiddle, room);
}

QSize PreviewBox::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const auto count = static_cast<double>(m_lines.size());
    const double height
        = 2.0 * padding + count * std::ceil(metrics.height()) + std::max(0.0, count - 1.0) * lineSpacing;
    return QSize(200, static_cast<int>(std::ceil(height)));
}

QSize PreviewBox::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void PreviewBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_theme.color(Theme::hairline), 0.5));
    painter.setBrush(m_theme.color(Theme::backdrop));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius, cornerRadius);
    painter.setPen(m_theme.color(Theme::label));
    painter.setFont(font());
    const double lineHeight = std::ceil(QFontMetricsF(font()).height());
    double y = padding;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        painter.drawText(
            QRectF(padding, y, width() - 2.0 * padding, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, shownLine(i));
        y += lineHeight + lineSpacing;
    }
}

ReportSheet::ReportSheet(Theme& theme, AppModel& model, QWidget* parent)
    : SheetFrame(theme, defaultWidth, parent)
    , m_theme(theme)
    , m_model(model)
    , m_state(ReportSheetState::recentEntries(model.journal(), model.platform().clock->now()))
    , m_header(new QNLabel(theme, text(ReportSheetState::title), text(ReportSheetState::subtitle)))
    , m_always(new QLabel)
    , m_preview(new PreviewBox(theme))
    , m_failure(new QLabel)
    , m_fileName(new QLabel(QString::fromStdString(Diagnostics::reportFileName(model.platform()))))
    , m_note(new QLabel(text(ReportSheetState::note)))
    , m_cancel(new QNButton(theme, text(ReportSheetState::cancel), {QNButtonStyle::Kind::normal, true}))
    , m_save(new QNButton(theme, text(ReportSheetState::saveTitle), {QNButtonStyle::Kind::normal, true}))
    , m_email(new QNButton(theme, text(ReportSheetState::emailTitle), {QNButtonStyle::Kind::primary, true}))
{
    const Platform& platform = model.platform();

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(new ProgramIcon(ProgramImages::file(platform.mainBundle, ProgramImages::icon), 32));
    headerRow->addWidget(m_header, 1);
    addBlock(header);

    auto* group = new QNGroup(theme, 0.0);
    const std::string_view titles[] = {ReportSheetState::logTitle, ReportSheetState::rulesTitle,
        ReportSheetState::browsersTitle, ReportSheetState::fullLinksTitle};
    for (int index = 0; index < 4; ++index) {
        auto* row = new QNRow(theme, index == 0);
        auto* check = new QNCheck(theme);
        auto* label = new QNLabel(theme, text(titles[index]), QString());
        new LabelToggles(label, check);
        m_checks.push_back(check);
        m_labels.push_back(label);
        row->addWidget(check);
        row->addWidget(label, 1);
        connect(check, &QAbstractButton::clicked, this, [this, index](bool on) { setPart(index, on); });
        group->addWidget(row);
        if (index == 3)
            m_fullLinksRow = row;
    }
    auto* alwaysRow = new QNRow(theme);
    const std::string system = platform.systemInfo ? platform.systemInfo->distributionName() : "Linux";
    m_always->setText(QString::fromStdString(ReportSheetState::alwaysIncluded(system)));
    alwaysRow->addWidget(m_always, 1);
    group->addWidget(alwaysRow);
    addBlock(group);

    auto* previewBlock = new QWidget;
    auto* previewStack = new QVBoxLayout(previewBlock);
    previewStack->setContentsMargins(0, 0, 0, 0);
    previewStack->setSpacing(0);
    previewStack->addWidget(new QNSec(theme, text(ReportSheetState::preview)));
    previewStack->addWidget(m_preview);
    addBlock(previewBlock);

    addBlock(m_failure);
    addBlock(buttonRow(m_fileName, {m_cancel, m_save, m_email}));
    m_note->setWordWrap(true);
    addBlock(m_note);
    setKeys(m_cancel, m_email);

    connect(m_cancel, &QAbstractButton::clicked, this, &ReportSheet::cancel);
    connect(m_save, &QAbstractButton::clicked, this, &ReportSheet::save);
    connect(m_email, &QAbstractButton::clicked, this, &ReportSheet::email);
    connect(&m_model, &AppModel::rulesChanged, this, &ReportSheet::refresh);
    connect(&m_theme, &Theme::changed, this, &ReportSheet::applyTheme);
    applyTheme();
    refresh();
}

void ReportSheet::setPart(int index, bool on)
{
    ReportParts parts = m_state.parts();
    bool* fields[] = {&parts.log, &parts.rules, &parts.browsers, &parts.fullLinks};
    *fields[index] = on;
    m_state.setParts(parts);
    refresh();
}

void ReportSheet::refresh()
{
    const ReportParts& parts = m_state.parts();
    const bool values[] = {parts.log, parts.rules, parts.browsers, parts.fullLinks};
    for (std::size_t i = 0; i < m_checks.size(); ++i)
        m_checks[i]->setChecked(values[i]);
    m_labels[0]->setSub(text(ReportSheetState::logSub));
    m_labels[1]->setSub(QString::fromStdString(ReportSheetState::rulesSub(m_model.rules().rules.size())));
    m_labels[2]->setSub(text(ReportSheetState::browsersSub));
    m_labels[3]->setSub(QString::fromStdString(m_state.fullLinksSub()));

    const bool fullLinks = m_state.fullLinksEnabled();
    m_checks[3]->setEnabled(fullLinks);
    m_labels[3]->setEnabled(fullLinks);
    if (fullLinks) {
        m_fullLinksRow->setGraphicsEffect(nullptr);
    } else if (!m_fullLinksRow->graphicsEffect()) {
        auto* dim = new QGraphicsOpacityEffect;
        dim->setOpacity(0.45);
        m_fullLinksRow->setGraphicsEffect(dim);
    }

    std::vector<QString> lines;
    for (const std::string& line : m_state.previewLines())
        lines.push_back(QString::fromStdString(line));
    m_preview->setLines(std::move(lines));

    m_failure->setVisible(m_state.failed().has_value());
    m_failure->setText(QString::fromStdString(m_state.failed().value_or("")));
}

void ReportSheet::applyTheme()
{
    for (QLabel* label : {m_always, m_fileName, m_note, m_failure})
        label->setFont(Fonts::system(12));
    for (QLabel* label : {m_always, m_fileName, m_note})
        setLabelColor(label, m_theme.color(Theme::secondary));
    setLabelColor(m_failure, m_theme.color(Theme::amberText));
}

void ReportSheet::cancel()
{
    emit closed();
}

void ReportSheet::save()
{
    const Platform& platform = m_model.platform();
    const bool saved
        = m_state.save([this](const ReportParts& parts) { return Diagnostics::buildReport(parts, m_model); },
            [&platform](const std::filesystem::path& report) { return Diagnostics::saveReport(report, platform); });
    if (saved)
        emit closed();
}

void ReportSheet::email()
{
    const Platform& platform = m_model.platform();
    // The sheet may be gone by the time the e-mail program answers.
    const QPointer<ReportSheet> self(this);
    m_state.email([this](const ReportParts& parts) { return Diagnostics::buildReport(parts, m_model); },
        [&platform, self](const std::filesystem::path& report, std::function<void(bool)> sent) {
            Diagnostics::mailReport(report, platform, [self, sent = std::move(sent)](bool done) {
                if (self)
                    sent(done);
            });
        },
        [this](bool sent) {
            refresh();
            if (sent)
                emit closed();
        });
}

} // namespace quarn
