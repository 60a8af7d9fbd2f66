#include "ui/settings/SettingsChrome.h"

namespace quarn {

void SettingsChrome::setSideOpen(bool open)
{
    if (open == m_sideOpen)
        return;
    m_sideOpen = open;
    emit sideOpenChanged(open);
}

WindowEnvironment::WindowEnvironment(SettingsChrome& chrome, QObject* parent)
    : QObject(parent)
    , m_chrome(chrome)
{
}

void WindowEnvironment::setLayout(WindowLayout layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    emit layoutChanged(layout);
}

} // namespace quarn
