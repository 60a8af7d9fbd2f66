// Gives the build a source beside TrayHost.h, so that its signal gets its
// meta-object code.
#include "platform/TrayHost.h"
