#pragma once

// Small builders the core tests share.

#include "core/RulesFile.h"
#include "core/Url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quarn::test {

// The link written as `text`; a failed test (and an empty link) when it is
// none.
inline Url link(std::string_view text)
{
    auto url = Url::parse(text);
    if (!url) {
        ADD_FAILURE() << "not a link: " << text;
        return {};
    }
    return *url;
}

// A target without a profile.
inline Target only(const std::string& app)
{
    return {app, std::nullopt};
}

// A rule with the id "id" that sends what it matches to "org.browser",
// brought forward, in no new window.
inline Rule rule(std::string from, Match match, bool enabled = true)
{
    return {"id", std::move(from), std::move(match), Target{"org.browser", std::nullopt}, enabled, true, false};
}

} // namespace quarn::test
