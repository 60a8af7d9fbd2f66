#pragma once

// The move offer as the program puts it together: the controller, whose
// window is a MoveWindow drawn with the program's theme and icon.

#include "app/MoveToApplications.h"

#include <memory>

namespace quarn {

class Theme;

// The theme and the platform must outlive it.
std::unique_ptr<MoveToApplications> makeMoveOffer(const Platform& platform, Theme& theme);

} // namespace quarn
