// Gives the build a source beside Apps.h, so that its signal gets its
// meta-object code.
#include "platform/Apps.h"
