/*
 * Holds the single process-wide Windows instance, made on first use.
 */
#include "app/Windows.h"

namespace quarn {

Windows& Windows::shared()
{
    static Windows windows;
    return windows;
}

} // namespace quarn
