#include "ui/pages/ImportSheetState.h"

#include "app/AppLookup.h"

namespace quarn {

namespace {

const Target unused{"", std::nullopt};

} // namespace

ImportSheetState::ImportSheetState(PendingImport pending)
    : m_pending(std::move(pending))
{
}

std::string ImportSheetState::headerLine() const
{
    return std::to_string(m_pending.file.rules.size()) + " rules · " + std::to_string(m_pending.gaps.size())
        + " need a choice";
}

std::string ImportSheetState::importTitle() const
{
    const auto count = m_pending.file.rules.size();
    return "Import " + std::to_string(count) + (count == 1 ? " Rule" : " Rules");
}

std::string ImportSheetState::gapMessage(const ImportGap& gap, const Platform& platform)
{
    const std::string name = appName(platform, gap.app);
    switch (gap.kind) {
    case ImportGap::Kind::missingApp:
        return name + " isn’t on this computer";
    case ImportGap::Kind::missingProfile:
        return "No " + name + " profile called " + gap.profile;
    case ImportGap::Kind::missingSource:
        break;
    }
    return name + " isn’t installed";
}

std::string ImportSheetState::rulesLine(const ImportGap& gap)
{
    std::string numbers;
    for (std::size_t i = 0; i < gap.rules.size(); ++i) {
        if (i > 0)
            numbers += ", ";
        numbers += std::to_string(gap.rules[i] + 1);
    }
    return (gap.rules.size() == 1 ? "Rule " : "Rules ") + numbers;
}

std::optional<Target> ImportSheetState::choice(const ImportGap& gap, const Target& fallback) const
{
    if (const auto made = m_made.find(gap.id()); made != m_made.end())
        return made->second;
    switch (gap.kind) {
    case ImportGap::Kind::missingApp:
        return fallback;
    case ImportGap::Kind::missingProfile:
        return Target{gap.app, std::nullopt};
    case ImportGap::Kind::missingSource:
        break;
    }
    return unused;
}

void ImportSheetState::choose(const ImportGap& gap, std::optional<Target> choice)
{
    m_made[gap.id()] = std::move(choice);
}

std::vector<ImportMenuItem> ImportSheetState::menu(const ImportGap& gap, const AppModel& model)
{
    std::vector<ImportMenuItem> items;
    if (gap.kind == ImportGap::Kind::missingSource) {
        items.push_back({ImportMenuItem::Kind::keepUnused, unused, std::string(keepUnused)});
    } else {
        for (const BrowserApp& browser : model.browsers()) {
            std::vector<Target> targets{{browser.id, std::nullopt}};
            if (const auto profiles = model.profiles().find(browser.id); profiles != model.profiles().end()) {
                for (const BrowserProfile& profile : profiles->second)
                    targets.push_back({browser.id, profile.id});
            }
            for (Target& target : targets) {
                std::string text = model.targetLabel(target);
                items.push_back({ImportMenuItem::Kind::target, std::move(target), std::move(text)});
            }
        }
    }
    items.push_back({ImportMenuItem::Kind::divider, std::nullopt, {}});
    items.push_back({ImportMenuItem::Kind::leaveOff, std::nullopt, std::string(leaveOff)});
    return items;
}

ImportChoiceLabel ImportSheetState::label(const std::optional<Target>& choice, const AppModel& model)
{
    if (!choice)
        return {ImportChoiceLabel::Kind::leaveOff, std::string(leaveOff), {}};
    if (choice->app.empty())
        return {ImportChoiceLabel::Kind::keepUnused, std::string(keepUnused), {}};
    return {ImportChoiceLabel::Kind::target, model.targetLabel(*choice), choice->app};
}

ImportChoices ImportSheetState::resolutions(const Target& fallback) const
{
    ImportChoices resolved;
    for (const ImportGap& gap : m_pending.gaps) {
        auto chosen = choice(gap, fallback);
        if (chosen && chosen->app.empty())
            continue;
        resolved[gap.id()] = std::move(chosen);
    }
    return resolved;
}

} // namespace quarn
