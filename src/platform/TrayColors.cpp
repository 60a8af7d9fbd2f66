// Gives the build a source beside TrayColors.h, so that its signal gets its
// meta-object code.
#include "platform/TrayColors.h"
