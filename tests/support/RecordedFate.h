#pragma once

// A link's fate whose every event is recorded, in order.

#include "platform/IncomingLinks.h"

#include <vector>

namespace quarn::test {

struct RecordedFate {
    using Event = IncomingLinks::Fate::Event;
    static constexpr Event asking = Event::asking;
    static constexpr Event settled = Event::settled;

    std::vector<Event> events;

    // A fate that records here; the recorder must outlive it.
    IncomingLinks::Fate fate()
    {
        return IncomingLinks::Fate([this](Event event) { events.push_back(event); });
    }
};

} // namespace quarn::test
