// Gives the build a source beside SystemEvents.h, so that its signals get
// their meta-object code.
#include "platform/SystemEvents.h"
