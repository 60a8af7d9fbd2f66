// Gives the build a source beside TrayIcon.h, so that its signals get their
// meta-object code.
#include "platform/TrayIcon.h"
