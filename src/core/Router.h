#pragma once

// Where an incoming link goes, and which links arrive together.

#include "core/Date.h"
#include "core/RulesFile.h"
#include "core/Url.h"

#include <optional>
#include <string>
#include <vector>

namespace quarn {

// The router's answer for one link.
struct Decision {
    struct Reason {
        enum class Kind { rule, fallback, paused, loopGuard };

        Kind kind = Kind::fallback;
        int index = 0; // position of the rule, from 0; rule only
        std::string id; // the rule's id; rule only

        bool operator==(const Reason&) const = default;

        static Reason rule(int index, std::string id) { return {Kind::rule, index, std::move(id)}; }
        static Reason fallback() { return {Kind::fallback, 0, {}}; }
        static Reason paused() { return {Kind::paused, 0, {}}; }
        static Reason loopGuard() { return {Kind::loopGuard, 0, {}}; }
    };

    Decision(Url url_, Target target_, Reason reason_, bool bringForward_, bool newWindow_,
        std::optional<std::string> unwrappedFrom_ = std::nullopt)
        : url(std::move(url_))
        , target(std::move(target_))
        , reason(std::move(reason_))
        , bringForward(bringForward_)
        , newWindow(newWindow_)
        , unwrappedFrom(std::move(unwrappedFrom_))
    {
    }

    Url url; // the link to open
    Target target;
    Reason reason;
    bool bringForward;
    bool newWindow;
    std::optional<std::string> unwrappedFrom; // lower-cased host of the outermost redirector removed

    bool operator==(const Decision&) const = default;
};

// An app that was just handed a link, and when.
struct RecentOpen {
    std::string app; // bundle identifier
    Date at;

    bool operator==(const RecentOpen&) const = default;
};

namespace Router {

// A link from an app that was sent a link less than this long ago goes back
// to that app: the two would otherwise pass it back and forth.
inline constexpr Seconds loopWindow{2.0};

// Where `url` from `from` opens: back to its source when it bounces (see
// loopWindow), to the fallback while paused, else to the first rule that
// takes the unwrapped (and, when the rules ask for it, cleaned) link, else
// to the fallback.
Decision decide(const Url& url, const Source& from, const RulesFile& rules, bool paused,
    const std::vector<RecentOpen>& recent, Date now);

} // namespace Router

// Numbers incoming links so that links from one source arriving in quick
// succession share a batch. The window slides: each link is compared with
// the one just before it.
struct LinkBatcher {
    struct Previous {
        Source source;
        Date at;

        bool operator==(const Previous&) const = default;
    };

    int batch = 0;
    std::optional<Previous> last;

    bool operator==(const LinkBatcher&) const = default;

    static constexpr Seconds window{1.0};

    // The batch number of a link from `from` arriving at `at`; 1 for the first.
    int add(const Source& from, Date at);
};

} // namespace quarn
