#pragma once

// The move offer as the program puts it together: the controller, whose
// window is a MoveWindow drawn with the program's theme and icon.

#include "app/MoveToApplications.h"

#include <memory>

namespace quarn {

class Theme;

// The environment variable that makes the window, once shown, press its
// main button by itself ("accept"): for end-to-end tests of the built
// program, which have no one to click.
inline constexpr const char* moveOfferTestAnswer = "QUARN_TEST_MOVE_OFFER_ANSWER";

// The theme and the platform must outlive it.
std::unique_ptr<MoveToApplications> makeMoveOffer(const Platform& platform, Theme& theme);

} // namespace quarn
