#include "ui/move/MoveWindow.h"

#include "platform/SystemFolders.h"
#include "ui/settings/FramelessWindow.h"
#include "ui/settings/SettingsLayout.h"
#include "ui/theme/AppIcons.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/Theme.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace quarn {
namespace {

// The header's measures, top to bottom.
constexpr int headerTop = 44;
constexpr int iconBox = 92; // the icon's place in the layout
constexpr int iconSide = 108; // drawn this large, spilling over its place
constexpr int belowIcon = 18;
constexpr int belowTitle = 6;
constexpr int aboveNote = 12;
constexpr int headerBottom = 24;
constexpr int textWidth = 340;
constexpr int titleInset = 20; // the title may use the whole width but these margins

// The program's icon, with its soft shadow below. The picture is read once:
// the bundle it comes from may move while the window shows.
class IconView : public QWidget {
public:
    IconView(const QString& file, QWidget* parent)
        : QWidget(parent)
        , m_image(file.isEmpty() ? QImage() : AppIcons::image(file, iconSide * 3))
    {
        setFixedSize(iconSide, iconSide);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, static_cast<int>(std::lround(0.22 * 255))));
        shadow->setBlurRadius(2 * 9);
        shadow->setOffset(0, 6);
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), m_image);
    }

private:
    QImage m_image;
};

QLabel* makeLabel(QWidget* parent, const QFont& font)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(font);
    return label;
}

} // namespace

MoveView::MoveView(
    Theme& theme, const MoveState& state, const QString& iconFile, Actions actions, Places places, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_state(state)
    , m_actions(std::move(actions))
    , m_places(std::move(places))
    , m_header(new QWidget(this))
    , m_bar(new QWidget(this))
{
    m_icon = new IconView(iconFile, m_header);
    QFont titleFont = Fonts::system(18, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.36);
    m_title = makeLabel(m_header, titleFont);
    m_body = makeLabel(m_header, Fonts::system(13));
    m_note = makeLabel(m_header, Fonts::system(12));

    m_notNow = new QNButton(theme, MoveTexts::notNow, {QNButtonStyle::Kind::normal, true}, m_bar);
    m_primary = new QNButton(theme, QString(), {QNButtonStyle::Kind::primary, true}, m_bar);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(10);
    row->addStretch();
    row->addWidget(m_notNow, 0, Qt::AlignVCenter);
    row->addWidget(m_primary, 0, Qt::AlignVCenter);
    row->addStretch();

    connect(m_notNow, &QAbstractButton::clicked, this, [this] {
        if (m_actions.notNow)
            m_actions.notNow();
    });
    connect(m_primary, &QAbstractButton::clicked, this, [this] {
        const MoveState::Kind kind = m_state.kind();
        if (kind.is == MoveState::Kind::Case::alreadyThere) {
            if (m_actions.openThatOne)
                m_actions.openThatOne(kind.url);
        } else if (m_actions.move) {
            m_actions.move();
        }
    });
    connect(&m_state, &MoveState::changed, this, &MoveView::refresh);
    connect(&m_theme, &Theme::changed, this, &MoveView::applyTheme);
    applyTheme();
    refresh();
}

void MoveView::pressNotNow()
{
    if (m_notNow->isEnabled())
        m_notNow->click();
}

void MoveView::pressPrimary()
{
    if (m_primary->isEnabled())
        m_primary->click();
}

void MoveView::refresh()
{
    m_texts = MoveTexts::of(m_state.kind(), m_state.error(), m_places.installFolder, m_places.home);
    m_title->setText(m_texts.title);
    // The folder's path stays on one line: a break is allowed after each
    // slash, which a word joiner there takes away.
    m_body->setText(QString(m_texts.body).replace(QLatin1Char('/'), QStringLiteral("/\u2060")));
    m_note->setText(m_texts.note);
    m_primary->setText(m_texts.primary);
    m_bar->setEnabled(!m_state.working());
    applyTheme();
    layOut();
    emit contentChanged();
}

void MoveView::applyTheme()
{
    setLabelColor(m_title, m_theme.color(Theme::ink));
    setLabelColor(m_body, m_theme.color(Theme::secondary));
    setLabelColor(m_note, m_theme.color(m_texts.noteIsError ? Theme::amberText : Theme::secondary));
    update();
}

void MoveView::layOut()
{
    const int titleWidth = viewWidth - 2 * titleInset;
    const int textLeft = (viewWidth - textWidth) / 2;
    int y = headerTop;
    m_icon->move((viewWidth - iconSide) / 2, y + (iconBox - iconSide) / 2);
    y += iconBox + belowIcon;
    const int titleHeight = m_title->heightForWidth(titleWidth);
    m_title->setGeometry(titleInset, y, titleWidth, titleHeight);
    y += titleHeight + belowTitle;
    const int bodyHeight = m_body->heightForWidth(textWidth);
    m_body->setGeometry(textLeft, y, textWidth, bodyHeight);
    y += bodyHeight + aboveNote;
    const int noteHeight = m_note->heightForWidth(textWidth);
    m_note->setGeometry(textLeft, y, textWidth, noteHeight);
    y += noteHeight + headerBottom;
    m_headerHeight = y;
    m_header->setGeometry(0, 0, viewWidth, m_headerHeight);
    m_bar->setGeometry(0, m_headerHeight, viewWidth, barHeight);
    updateGeometry();
    update();
}

QSize MoveView::sizeHint() const
{
    return QSize(viewWidth, m_headerHeight + barHeight);
}

void MoveView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.color(Theme::page));
    // The bar's top edge: a hairline half a point high.
    painter.fillRect(QRectF(0, m_headerHeight, width(), 0.5), m_theme.color(Theme::divider));
}

MoveWindow::MoveWindow(
    Theme& theme, MoveToApplications& controller, const QString& iconFile, std::function<ScreenLayout()> screens)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , m_controller(controller)
    , m_screens(std::move(screens))
{
    setWindowTitle(QString::fromUtf8(title));
    // The home folder as the offer found it, or, for a window made without
    // an offer, as it is.
    const std::string home = controller.home().empty() ? QDir::homePath().toStdString() : controller.home();
    m_view = new MoveView(theme, controller.state(), iconFile,
        {
            .move = [&controller] { controller.move(); },
            .openThatOne = [&controller](const std::string& url) { controller.openThatOne(url); },
            .notNow = [&controller] { controller.notNow(); },
        },
        {MoveToApplications::installFolder(SystemFolders::applications(), home).string(), home}, this);
    new WindowDrag(m_view->header());
    m_buttons = new WindowButtons(theme, this);
    m_buttons->setOnlyClose(true);
    m_buttons->raise();

    const auto fit = [this] {
        setFixedSize(m_view->sizeHint());
        m_view->setGeometry(rect());
    };
    connect(m_view, &MoveView::contentChanged, this, fit);
    fit();
    // Quitting closes every window first; this one must not take that for
    // an answer, nor stand in its way.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

void MoveWindow::present()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && !isVisible()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    moveToPointerScreen(*this, m_screens());
    show();
    raise();
    activateWindow();
}

void MoveWindow::closeEvent(QCloseEvent* event)
{
    if (m_quitting) {
        event->accept();
        return;
    }
    if (!m_controller.windowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    hide();
    m_controller.windowWillClose();
}

void MoveWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        m_view->pressNotNow();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Once per press: a held key repeating would answer twice.
        if (!event->isAutoRepeat())
            m_view->pressPrimary();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool MoveWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
        m_quitting = true;
    return QWidget::eventFilter(watched, event);
}

} // namespace quarn
