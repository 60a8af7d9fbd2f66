#include "ui/picker/PickerView.h"

#include "app/AppModel.h"
#include "app/Preferences.h"
#include "platform/UserDefaults.h"
#include "ui/picker/PickerControls.h"
#include "ui/picker/PickerState.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/Theme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace quarn {

namespace {

constexpr double badgePadding = 7.0;
constexpr double badgeHeight = 18.0;
constexpr double dotSize = 7.0;
constexpr double dotSpacing = 5.0;
constexpr double headerLetterSpacing = -0.15;

const Animation& selectionChange()
{
    static const Animation animation = Animation::easeOut(0.1);
    return animation;
}

QFont titleFont()
{
    QFont font = Fonts::system(15, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, headerLetterSpacing);
    return font;
}

QFont nameFont()
{
    return Fonts::system(13, QFont::DemiBold);
}

QFont subFont()
{
    return Fonts::system(12);
}

QFont badgeFont()
{
    return Fonts::system(11, QFont::DemiBold);
}

// The rows' scroll area asks for all of its rows, and gives way down to
// one row when the card has to be less tall than that.
class RowsArea : public QScrollArea {
public:
    explicit RowsArea(Theme& theme)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
        // A thin thumb on no track, in the theme's colour.
        const auto style = [this, &theme] {
            verticalScrollBar()->setStyleSheet(
                QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 2px 2px 0px; }"
                               "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
                               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                    .arg(theme.color(Theme::track).name(QColor::HexRgb)));
        };
        style();
        connect(&theme, &Theme::changed, this, style);
    }

    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override
    {
        return QSize(0, std::min(sizeHint().height(), static_cast<int>(PickerRow::rowHeight)));
    }
};

QLabel* textLabel(const QFont& font, bool wraps = false)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(wraps);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

PickerLinkLine::PickerLinkLine(Theme& theme, Style style, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_style(style)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

QFont PickerLinkLine::hostFont() const
{
    QFont font = Fonts::system(m_style.hostSize, static_cast<QFont::Weight>(m_style.hostWeight));
    if (m_style.hostSpacing != 0.0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, m_style.hostSpacing);
    return font;
}

QFont PickerLinkLine::pathFont() const
{
    return Fonts::system(m_style.pathSize);
}

void PickerLinkLine::setText(const PickerContent::LinkText& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

double PickerLinkLine::hostWidth() const
{
    return std::ceil(Fonts::advance(hostFont(), m_text.host));
}

QString PickerLinkLine::shownPath() const
{
    const double room = width() - std::min(hostWidth(), double(width())) - m_style.gap;
    return Fonts::elided(pathFont(), m_text.path, std::max(room, 0.0) + 1.0);
}

QSize PickerLinkLine::sizeHint() const
{
    const QFontMetricsF host(hostFont());
    const QFontMetricsF path(pathFont());
    const double width = hostWidth() + m_style.gap + std::ceil(Fonts::advance(pathFont(), m_text.path));
    const double height = std::max(host.ascent(), path.ascent()) + std::max(host.descent(), path.descent());
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

QSize PickerLinkLine::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void PickerLinkLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetricsF host(hostFont());
    const QFontMetricsF path(pathFont());
    // One baseline for both texts.
    const double baseline = std::max(host.ascent(), path.ascent());
    painter.setFont(hostFont());
    painter.setPen(m_theme.color(Theme::ink));
    const QString hostText = Fonts::elided(hostFont(), m_text.host, width() + 1.0);
    painter.drawText(QPointF(0, baseline), hostText);
    const double x = Fonts::advance(hostFont(), hostText) + m_style.gap;
    if (x < width()) {
        painter.setFont(pathFont());
        painter.setPen(m_theme.color(m_style.pathTertiary ? Theme::tertiary : Theme::secondary));
        painter.drawText(QPointF(x, baseline), shownPath());
    }
}

PickerRow::PickerRow(Theme& theme, AppModel& model, PickerContent::Row row, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_row(std::move(row))
    , m_tile(new AppTile(theme, model, m_row.app, tileSize, this))
    , m_highlight(theme.clock(), 0.0)
{
    setFocusPolicy(Qt::NoFocus);
    // Moves without a button held tell the card that the pointer really moved.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_row.name + QStringLiteral(", ") + m_row.sub);
    m_tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_highlight, &Animated::changed, this, qOverload<>(&QWidget::update));
    connect(&m_theme, &Theme::changed, this, [this] {
        m_picture.forget();
        update();
    });
}

void PickerRow::setRow(PickerContent::Row row)
{
    if (row == m_row)
        return;
    m_row = std::move(row);
    m_picture.forget();
    m_tile->setId(m_row.app);
    update();
}

void PickerRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    if (isVisible())
        m_highlight.animateTo(selected ? 1.0 : 0.0, selectionChange());
    else
        m_highlight.jumpTo(selected ? 1.0 : 0.0);
    update();
}

QRectF PickerRow::keyCapRect() const
{
    if (!m_row.keyCap)
        return {};
    const QSizeF cap = KeyCap::size(*m_row.keyCap);
    return QRectF(QPointF(width() - trailing - cap.width(), (height() - cap.height()) / 2.0), cap);
}

QRectF PickerRow::badgeRect() const
{
    if (!m_row.badge)
        return {};
    const double right = m_row.keyCap ? keyCapRect().left() - spacing : width() - trailing;
    const double textWidth = std::ceil(Fonts::advance(badgeFont(), *m_row.badge));
    const double badgeWidth = textWidth + 2.0 * badgePadding;
    return QRectF(right - badgeWidth, (height() - badgeHeight) / 2.0, badgeWidth, badgeHeight);
}

QSize PickerRow::sizeHint() const
{
    return QSize(static_cast<int>(PickerView::cardWidth), static_cast<int>(rowHeight));
}

void PickerRow::resizeEvent(QResizeEvent* event)
{
    const int side = static_cast<int>(tileSize);
    m_tile->setGeometry(static_cast<int>(leading), (height() - side) / 2, side, side);
    QAbstractButton::resizeEvent(event);
}

void PickerRow::enterEvent(QEnterEvent* event)
{
    emit pointerAt(event->globalPosition(), true);
    QAbstractButton::enterEvent(event);
}

void PickerRow::mouseMoveEvent(QMouseEvent* event)
{
    emit pointerAt(event->globalPosition(), false);
    QAbstractButton::mouseMoveEvent(event);
}

void PickerRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const double amount = m_highlight.value(); amount > 0.0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(m_theme.color(Theme::ink), 0.09 * amount));
        painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    }
    // The rest stays the same from one picker to the next: drawn once into
    // a picture at the painter's scale, made again when the row, its size
    // or the theme change.
    m_picture.draw(painter, size(), [this](QPainter& picture) { paintContent(picture); });
}

void PickerRow::paintContent(QPainter& painter) const
{
    const QColor ink = m_theme.color(Theme::ink);
    double right = width() - trailing;
    if (m_row.keyCap) {
        const QRectF cap = keyCapRect();
        KeyCap::paint(painter, cap, *m_row.keyCap, m_theme);
        right = cap.left() - spacing;
    }
    if (m_row.badge) {
        const QRectF badge = badgeRect();
        const QColor accent = m_theme.color(m_theme.accentColors().base);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(accent, 0.14));
        painter.drawRoundedRect(badge, badge.height() / 2.0, badge.height() / 2.0);
        painter.setPen(accent);
        painter.setFont(badgeFont());
        painter.drawText(badge, Qt::AlignCenter, *m_row.badge);
        right = badge.left() - spacing;
    }

    // The name over the second line, the pair centred in the row.
    const double left = leading + tileSize + spacing;
    const double room = std::max(right - left, 0.0);
    const QFontMetricsF name(nameFont());
    const QFontMetricsF sub(subFont());
    const double block = name.height() + 1.0 + sub.height();
    const double top = (height() - block) / 2.0;
    painter.setFont(nameFont());
    painter.setPen(ink);
    painter.drawText(QPointF(left, top + name.ascent()), Fonts::elided(nameFont(), m_row.name, room + 1.0));

    double subLeft = left;
    const double subTop = top + name.height() + 1.0;
    if (m_row.dot) {
        QNDot::paint(
            painter, QPointF(left + dotSize / 2.0, subTop + sub.height() / 2.0), dotSize, m_theme.color(*m_row.dot));
        subLeft += dotSize + dotSpacing;
    }
    painter.setFont(subFont());
    painter.setPen(m_theme.color(Theme::secondary));
    painter.drawText(QPointF(subLeft, subTop + sub.ascent()),
        Fonts::elided(subFont(), m_row.sub, std::max(right - subLeft, 0.0) + 1.0));
}

PickerView::PickerView(Theme& theme, std::shared_ptr<PickerState> state, bool translucent, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_state(std::move(state))
    , m_translucent(translucent)
{
    setFixedWidth(static_cast<int>(cardWidth));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    AppModel& model = m_state->model();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header. Its lines keep their heights when the rows have to give way.
    auto* header = new QVBoxLayout;
    header->setContentsMargins(16, 14, 16, 10);
    header->setSpacing(6);
    auto* sourceLine = new QHBoxLayout;
    sourceLine->setSpacing(6);
    m_sourceTile = new AppTile(theme, model, AppTile::everythingElse, 16);
    m_sourceLabel = textLabel(Fonts::system(12));
    sourceLine->addWidget(m_sourceTile, 0, Qt::AlignVCenter);
    sourceLine->addWidget(m_sourceLabel, 1, Qt::AlignVCenter);
    header->addLayout(sourceLine);
    m_single = new PickerLinkLine(theme, {15, QFont::DemiBold, headerLetterSpacing, 13, 2, true});
    header->addWidget(m_single);
    m_batchTitle = textLabel(titleFont());
    header->addWidget(m_batchTitle);
    m_batchList = new QWidget;
    auto* list = new QVBoxLayout(m_batchList);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    for (int i = 0; i < 4; ++i) {
        auto* line = new PickerLinkLine(theme, {12.5, QFont::Normal, 0, 12.5, 0, false});
        m_batchLines.push_back(line);
        list->addWidget(line);
    }
    header->addWidget(m_batchList);
    m_batchCaption = textLabel(Fonts::system(12), true);
    header->addWidget(m_batchCaption);
    column->addLayout(header);
    // Where the rows would be: why there are none. Hidden, it takes no room.
    m_emptyNote = textLabel(Fonts::system(13), true);
    m_emptyNote->setContentsMargins(16, 2, 16, 14);
    m_emptyNote->hide();
    column->addWidget(m_emptyNote);

    // The rows, one per entry.
    auto* rowsBox = new QWidget;
    m_rowsLayout = new QVBoxLayout(rowsBox);
    m_rowsLayout->setContentsMargins(6, 0, 6, 6);
    m_rowsLayout->setSpacing(2);
    matchRows(PickerContent::of(*m_state).rows);
    m_rowsArea = new RowsArea(theme);
    m_rowsArea->setWidget(rowsBox);
    // Taking the box made it paint a background of its own.
    rowsBox->setAutoFillBackground(false);
    column->addWidget(m_rowsArea);

    // The footer.
    auto* footer = new QWidget;
    footer->setFixedHeight(static_cast<int>(footerHeight));
    auto* hints = new QHBoxLayout(footer);
    hints->setContentsMargins(6, 0, 6, 0);
    hints->setSpacing(4);
    m_remember = new SmallCheck(theme);
    connect(m_remember, &QAbstractButton::toggled, this, [this](bool on) { m_state->setRemember(on); });
    hints->addWidget(m_remember);
    hints->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_open = new FooterHint(
        theme, QStringLiteral("Open"), {QStringLiteral("↵")}, [this] { m_state->choose(m_state->selected()); });
    m_copy
        = new FooterHint(theme, QStringLiteral("Copy"), {QStringLiteral("Ctrl+C")}, [this] { m_state->copyLinks(); });
    m_escape = new FooterHint(theme, std::nullopt, {QStringLiteral("esc")}, [this] { m_state->cancel(); });
    for (FooterHint* hint : {m_open, m_copy, m_escape})
        hints->addWidget(hint);
    column->addWidget(footer);

    connect(m_state.get(), &PickerState::changed, this, &PickerView::refresh);
    UserDefaults& defaults = *model.platform().defaults;
    defaults.observe(std::string(PickerKeys::offersRule), this, [this] { refresh(); });
    defaults.observe(std::string(PickerKeys::copies), this, [this] { refresh(); });
    connect(&m_theme, &Theme::changed, this, [this] {
        m_card.forget();
        colorLabels();
        refresh();
    });
    colorLabels();
    // The first selection shows at once (the card is not on screen yet);
    // later ones fade.
    refresh();
}

void PickerView::matchRows(const std::vector<PickerContent::Row>& rows)
{
    while (m_rows.size() > rows.size()) {
        // It may be delivering the click that ended the last picker.
        PickerRow* row = m_rows.back();
        m_rows.pop_back();
        m_rowsLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    for (std::size_t i = m_rows.size(); i < rows.size(); ++i) {
        auto* row = new PickerRow(m_theme, m_state->model(), rows[i]);
        const int index = static_cast<int>(i);
        connect(row, &PickerRow::pointerAt, this,
            [this, index](QPointF global, bool entered) { pointerOverRow(index, global, entered); });
        connect(row, &QAbstractButton::clicked, this, [this, index] { m_state->choose(index); });
        m_rows.push_back(row);
        m_rowsLayout->addWidget(row);
    }
    // The card measures the rows' area anew: a card kept from a picker with
    // another number of rows is fitted to this one before it shows.
    if (m_rowsArea)
        m_rowsArea->updateGeometry();
}

bool PickerView::setState(std::shared_ptr<PickerState> state)
{
    if (&state->model() != &m_state->model())
        return false;
    disconnect(m_state.get(), nullptr, this, nullptr);
    m_state = std::move(state);
    connect(m_state.get(), &PickerState::changed, this, &PickerView::refresh);
    m_restingPointer.reset();
    m_shownSelection.reset();
    matchRows(PickerContent::of(*m_state).rows);
    m_rowsArea->verticalScrollBar()->setValue(0);
    // Off the screen, the selection moves without fading.
    refresh();
    return true;
}

void PickerView::holdHoverAt(QPoint global)
{
    m_restingPointer = QPointF(global);
}

void PickerView::pointerOverRow(int index, QPointF global, bool entered)
{
    const bool held = m_restingPointer.has_value();
    if (held) {
        // The desktop reports the pointer where the card maps under it (an
        // enter event, maybe a move to the same place); a pixel of slack
        // absorbs rounding under display scaling.
        const QPointF offset = global - *m_restingPointer;
        if (std::abs(offset.x()) <= 1.0 && std::abs(offset.y()) <= 1.0)
            return;
        m_restingPointer.reset();
    }
    // Hovering selects as the pointer comes over a row, and the first real
    // move selects the row it happens over; moving on within a row leaves
    // a selection made with the keys.
    if (entered || held) {
        // Under the pointer, so in sight already.
        m_shownSelection = index;
        m_state->setSelected(index);
    }
}

void PickerView::refresh()
{
    m_content = PickerContent::of(*m_state);
    const QSize before = sizeHint();

    m_sourceTile->setId(m_content.sourceTile);
    m_sourceLabel->setText(m_content.sourceLine);

    const bool single = m_content.single.has_value();
    m_single->setVisible(single);
    if (single)
        m_single->setText(*m_content.single);
    m_batchTitle->setVisible(!single);
    m_batchList->setVisible(!single);
    m_batchCaption->setVisible(!single);
    m_batchTitle->setText(m_content.batchTitle);
    m_batchCaption->setText(m_content.batchCaption);
    for (std::size_t i = 0; i < m_batchLines.size(); ++i) {
        const bool shown = i < m_content.batchLinks.size();
        m_batchLines[i]->setVisible(shown);
        if (shown)
            m_batchLines[i]->setText(m_content.batchLinks[i]);
    }

    m_emptyNote->setVisible(m_content.emptyNote.has_value());
    m_emptyNote->setText(m_content.emptyNote.value_or(QString()));
    m_open->setVisible(m_content.offersOpen);

    for (std::size_t i = 0; i < m_rows.size() && i < m_content.rows.size(); ++i) {
        m_rows[i]->setRow(m_content.rows[i]);
        m_rows[i]->setSelected(static_cast<int>(i) == m_state->selected());
    }
    // A row the keys select comes into sight.
    if (m_shownSelection != m_state->selected()) {
        m_shownSelection = m_state->selected();
        revealSelected();
    }

    m_remember->setVisible(m_content.remember.has_value());
    if (m_content.remember) {
        m_remember->setText(m_content.remember->label);
        m_remember->setToolTip(m_content.remember->tooltip);
    }
    {
        const QSignalBlocker quiet(m_remember);
        m_remember->setChecked(m_state->remember());
    }
    m_copy->setVisible(m_state->copyingAllowed());
    update();

    if (layout())
        layout()->activate();
    if (sizeHint() != before)
        emit sizeChanged();
}

void PickerView::colorLabels()
{
    setLabelColor(m_sourceLabel, m_theme.color(Theme::secondary));
    setLabelColor(m_batchTitle, m_theme.color(Theme::ink));
    setLabelColor(m_batchCaption, m_theme.color(Theme::secondary));
    setLabelColor(m_emptyNote, m_theme.color(Theme::secondary));
}

QSize PickerView::sizeHint() const
{
    const int cardWidthPoints = static_cast<int>(cardWidth);
    QLayout* column = layout();
    if (!column)
        return QSize(cardWidthPoints, 0);
    const int height
        = column->hasHeightForWidth() ? column->heightForWidth(cardWidthPoints) : column->sizeHint().height();
    return QSize(cardWidthPoints, height);
}

void PickerView::revealSelected()
{
    const int selected = m_state->selected();
    if (selected < 0 || selected >= static_cast<int>(m_rows.size()) || !isVisible())
        return;
    m_rowsArea->ensureWidgetVisible(m_rows[static_cast<std::size_t>(selected)], 0, 0);
}

void PickerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The rows have their places now.
    revealSelected();
}

void PickerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    revealSelected();
}

QRectF PickerView::cardRect() const
{
    return QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
}

QPainterPath PickerView::cardShape() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    return path;
}

void PickerView::paintEvent(QPaintEvent*)
{
    // The card is the same for every picker of its size and look: drawn
    // once, each showing copies it.
    QPainter painter(this);
    m_card.draw(painter, size(), [this](QPainter& card) { paintCard(card); });
}

void PickerView::paintCard(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);

    painter.save();
    painter.setClipPath(shape);
    PickerGlass::paint(painter, card, m_theme, m_translucent);
    // The footer's band and the hairline over it.
    const QColor ink = m_theme.color(Theme::ink);
    const QRectF band(card.left(), card.bottom() - footerHeight, card.width(), footerHeight);
    painter.fillRect(band, withOpacity(ink, 0.04));
    painter.fillRect(QRectF(band.left(), band.top(), band.width(), 0.5), withOpacity(ink, 0.08));
    painter.restore();

    // A light line just inside the edge and a dark one just outside it.
    strokeEdge(painter, card, cornerRadius, withOpacity(QColor(Qt::white), 0.16));
    painter.setPen(QPen(withOpacity(QColor(Qt::black), 0.18), 0.5));
    const QRectF dark = card.adjusted(-0.25, -0.25, 0.25, 0.25);
    painter.drawRoundedRect(dark, cornerRadius + 0.25, cornerRadius + 0.25);
}

} // namespace quarn
