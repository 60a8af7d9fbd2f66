// Gives the interface's signal a home for the meta-object compiler.
#include "ui/theme/AccentSource.h"
