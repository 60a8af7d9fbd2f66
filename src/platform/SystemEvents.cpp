// The signals of SystemEvents are made from its header; this file gives the
// header a place in the build.
#include "platform/SystemEvents.h"
