#include "app/Support.h"

#include <string>

namespace quarn {

const std::optional<Url>& supportURL()
{
    static const std::optional<Url> url = Url::parse("mailto:" + std::string(supportAddress));
    return url;
}

} // namespace quarn
