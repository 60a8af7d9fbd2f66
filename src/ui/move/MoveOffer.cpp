#include "ui/move/MoveOffer.h"

#include "ui/ProgramImages.h"
#include "ui/move/MoveWindow.h"
#include "ui/theme/AppIcons.h"

#include <QPointer>
#include <QTimer>

namespace quarn {
namespace {

class ShownMoveWindow : public MoveToApplications::Window {
public:
    ShownMoveWindow(Theme& theme, MoveToApplications& controller, const QString& iconFile)
        : m_window(theme, controller, iconFile)
    {
        if (qEnvironmentVariable(moveOfferTestAnswer) == QLatin1String("accept")) {
            QTimer::singleShot(0, &m_window, [window = QPointer<MoveWindow>(&m_window)] {
                if (window)
                    window->view()->pressPrimary();
            });
        }
    }

    void show() override { m_window.present(); }
    void close() override { m_window.close(); }

private:
    MoveWindow m_window;
};

} // namespace

std::unique_ptr<MoveToApplications> makeMoveOffer(const Platform& platform, Theme& theme)
{
    QString icon = ProgramImages::file(platform.mainBundle, ProgramImages::icon);
    if (icon.isEmpty())
        icon = AppIcons::genericIconFile();
    return std::make_unique<MoveToApplications>(platform, [&theme, icon](MoveToApplications& controller) {
        return std::make_unique<ShownMoveWindow>(theme, controller, icon);
    });
}

} // namespace quarn
