#include "ui/picker/PickerState.h"

#include "app/AppModel.h"
#include "app/Preferences.h"

#include <algorithm>
#include <charconv>

namespace quarn {

namespace {

// The standard integer reading: an optional sign, then digits only.
std::optional<long long> integer(const std::string& text)
{
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt; // too large: no small number either
    return negative ? -value : value;
}

} // namespace

PickerState::PickerState(AppModel& model, std::vector<Url> links, std::optional<std::string> source,
    std::vector<PickerEntry> entries, int batch, std::vector<Completion> callbacks, Pasteboard pasteboard,
    QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_links(std::move(links))
    , m_source(std::move(source))
    , m_entries(std::move(entries))
    , m_batch(batch)
    , m_callbacks(std::move(callbacks))
    , m_pasteboard(std::move(pasteboard))
{
}

void PickerState::append(const Url& link, Completion completion)
{
    m_links.push_back(link);
    m_callbacks.push_back(std::move(completion));
    emit changed();
}

void PickerState::setSelected(int selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    emit changed();
}

void PickerState::setRemember(bool remember)
{
    if (remember == m_remember)
        return;
    m_remember = remember;
    emit changed();
}

void PickerState::choose(int index)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()) || !m_finish)
        return;
    // A copy: finishing may end the life of whatever holds this state.
    const Finish finish = m_finish;
    finish(m_entries[static_cast<std::size_t>(index)].target, m_remember);
}

void PickerState::copyLinks()
{
    std::string text;
    for (const Url& link : m_links) {
        if (!text.empty())
            text += '\n';
        text += link.text();
    }
    if (m_pasteboard)
        m_pasteboard(text);
    m_copied = true;
    emit changed();
    cancel();
}

void PickerState::cancel()
{
    if (!m_finish)
        return;
    const Finish finish = m_finish;
    finish(std::nullopt, false);
}

bool PickerState::copyingAllowed() const
{
    return switchOn(*m_model.platform().defaults, PickerKeys::copies);
}

bool PickerState::handleKey(const PickerKey& key)
{
    using Code = PickerKey::Code;
    if (key.command && key.characters == "c" && copyingAllowed()) {
        copyLinks();
        return true;
    }
    switch (key.code) {
    case Code::returnKey:
    case Code::enter:
        choose(m_selected);
        return true;
    case Code::upArrow:
        setSelected(std::max(m_selected - 1, 0));
        return true;
    case Code::downArrow:
        // Kept on a row even when there is none: the first one's place.
        setSelected(std::max(std::min(m_selected + 1, static_cast<int>(m_entries.size()) - 1), 0));
        return true;
    case Code::escape:
        cancel();
        return true;
    case Code::tab:
    case Code::backtab: {
        // Round the rows, as Tab goes round the controls of a window.
        const int count = static_cast<int>(m_entries.size());
        if (count > 0)
            setSelected((m_selected + (key.code == Code::tab ? 1 : count - 1)) % count);
        return true;
    }
    case Code::other:
        break;
    }
    if (key.characters.empty())
        return false;
    const auto number = integer(key.characters);
    if (!number || *number < 1 || *number > 9)
        return false;
    choose(static_cast<int>(*number) - 1);
    return true;
}

} // namespace quarn
