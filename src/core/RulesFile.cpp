#include "core/RulesFile.h"

#include "core/Uuid.h"

namespace quarn {

namespace {

std::size_t combine(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

Target Target::safari()
{
    return {"com.apple.Safari", std::nullopt};
}

std::optional<std::string> Source::bundleID() const
{
    if (m_kind == Kind::unknown)
        return std::nullopt;
    return m_id;
}

const std::string Rule::anyApp = "*";

bool RulesFile::fillMissingIDs()
{
    bool gave = false;
    for (auto& rule : rules) {
        if (rule.id.empty()) {
            rule.id = Uuid::random();
            gave = true;
        }
    }
    return gave;
}

} // namespace quarn

std::size_t std::hash<quarn::Target>::operator()(const quarn::Target& target) const noexcept
{
    const std::hash<std::string> text;
    std::size_t seed = text(target.app);
    seed = quarn::combine(seed, target.profile.has_value());
    if (target.profile)
        seed = quarn::combine(seed, text(*target.profile));
    return seed;
}

std::size_t std::hash<quarn::Source>::operator()(const quarn::Source& source) const noexcept
{
    const auto id = source.bundleID();
    return id ? std::hash<std::string>()(*id) : 0x5eed;
}
