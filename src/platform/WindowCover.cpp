// Gives the build a source beside WindowCover.h, so that its signal gets its
// meta-object code.
#include "platform/WindowCover.h"
