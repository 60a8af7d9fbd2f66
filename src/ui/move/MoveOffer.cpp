#include "ui/move/MoveOffer.h"

#include "ui/ProgramImages.h"
#include "ui/move/MoveWindow.h"
#include "ui/theme/AppIcons.h"

namespace quarn {
namespace {

class ShownMoveWindow : public MoveToApplications::Window {
public:
    ShownMoveWindow(Theme& theme, MoveToApplications& controller, const QString& iconFile)
        : m_window(theme, controller, iconFile)
    {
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
