#pragma once

// Whether windows are drawn light or dark.

namespace quarn {

enum class Appearance { light, dark };

} // namespace quarn
