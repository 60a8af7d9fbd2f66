#include "platform/linux/files/PlistDefaults.h"

#include "platform/FileIO.h"
#include "platform/linux/files/BundleFiles.h"

#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>

namespace quarn {

// What is at the settings file's place: nothing, or values, or something that
// cannot be read as them (a named pipe or a device among them: it is refused
// at once, never waited on).
struct PlistDefaults::Loaded {
    // `salvaged`: the file lies beyond the bounds of what is read whole, and
    // `values` are the entries read one by one.
    enum class State { missing, read, salvaged, unreadable } state;
    UserDefaults::Dictionary values;
    bool notRegular = false;
    std::size_t entries = 0; // of a salvaged file
};

namespace {

using Node = BundleFiles::Plist;

// A dictionary key's text. parsePlist() has left out the keys holding a NUL,
// which the library would hand out cut short.
std::string keyText(plist_t key)
{
    char* text = nullptr;
    plist_get_key_val(key, &text);
    if (!text)
        return {};
    std::string result(text);
    std::free(text);
    return result;
}

// `depth` counts the arrays and dictionaries around `node`: the file was
// checked to nest no deeper than this, and the walk stops there all the same.
std::optional<DefaultsValue> fromNode(plist_t node, std::size_t depth = 0)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return DefaultsValue(value != 0);
    }
    case PLIST_UINT: {
        // Negative integers come back as their two's complement.
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return DefaultsValue(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return DefaultsValue(value);
    }
    case PLIST_STRING: {
        // A text with a NUL could not be written back whole: it is no setting.
        auto text = BundleFiles::plistText(node);
        return text ? std::optional<DefaultsValue>(std::move(*text)) : std::nullopt;
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return DefaultsValue(dateFromSeconds2001(seconds + microseconds / 1e6));
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
        return DefaultsValue(bytes ? DefaultsValue::Data(begin, begin + length) : DefaultsValue::Data());
    }
    case PLIST_ARRAY: {
        if (depth >= BundleFiles::maxPlistDepth)
            return std::nullopt;
        DefaultsValue::List items;
        for (const plist_t item : BundleFiles::plistItems(node)) {
            if (auto value = fromNode(item, depth + 1))
                items.push_back(std::move(*value));
        }
        return DefaultsValue(std::move(items));
    }
    case PLIST_DICT: {
        if (depth >= BundleFiles::maxPlistDepth)
            return std::nullopt;
        DefaultsValue::Dictionary entries;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        while (true) {
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, nullptr, &item);
            if (!item)
                break;
            if (auto value = fromNode(item, depth + 1))
                entries.insert_or_assign(keyText(plist_dict_item_get_key(item)), std::move(*value));
        }
        std::free(iterator);
        return DefaultsValue(std::move(entries));
    }
    default:
        // Keyed-archiver identifiers and the like are not settings.
        return std::nullopt;
    }
}

plist_t toNode(const DefaultsValue& value)
{
    switch (value.kind()) {
    case DefaultsValue::Kind::flag:
        return plist_new_bool(*value.asFlag() ? 1 : 0);
    case DefaultsValue::Kind::integer:
        return plist_new_uint(static_cast<std::uint64_t>(*value.asInteger()));
    case DefaultsValue::Kind::floating:
        return plist_new_real(*value.asNumber());
    case DefaultsValue::Kind::text:
        return plist_new_string(value.asText()->c_str());
    case DefaultsValue::Kind::date: {
        // The format keeps whole seconds since 2001 in 32 bits.
        const double since2001 = secondsSince2001(*value.asDate());
        double whole = std::floor(since2001);
        double fraction = since2001 - whole;
        constexpr double lowest = std::numeric_limits<std::int32_t>::min();
        constexpr double highest = std::numeric_limits<std::int32_t>::max();
        if (whole < lowest || whole > highest || std::isnan(whole)) {
            whole = std::isnan(whole) ? 0 : std::clamp(whole, lowest, highest);
            fraction = 0;
        }
        return plist_new_date(static_cast<std::int32_t>(whole), static_cast<std::int32_t>(fraction * 1e6));
    }
    case DefaultsValue::Kind::data: {
        const auto bytes = *value.asData();
        return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    case DefaultsValue::Kind::list: {
        plist_t array = plist_new_array();
        const auto items = *value.asList();
        for (const auto& item : items)
            plist_array_append_item(array, toNode(item));
        return array;
    }
    case DefaultsValue::Kind::dictionary: {
        plist_t dictionary = plist_new_dict();
        const auto entries = *value.asDictionary();
        for (const auto& [key, item] : entries)
            plist_dict_set_item(dictionary, key.c_str(), toNode(item));
        return dictionary;
    }
    }
    return plist_new_string("");
}

using Loaded = PlistDefaults::Loaded;

// The values of a dictionary's entry (BundleFiles::plistDictionaryEntries),
// read as a property list of its own; none when they cannot be.
std::optional<UserDefaults::Dictionary> entryValues(std::string_view entry)
{
    std::string one = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    one += entry;
    one += "</dict></plist>\n";
    const BundleFiles::Plist root = BundleFiles::parsePlist(one);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return std::nullopt;
    auto values = fromNode(root.get());
    return values ? values->asDictionary() : std::nullopt;
}

// The values `value` makes, itself included.
std::size_t countOf(const DefaultsValue& value)
{
    std::size_t count = 1;
    if (const auto list = value.asList()) {
        for (const auto& item : *list)
            count += countOf(item);
    } else if (const auto dictionary = value.asDictionary()) {
        for (const auto& [key, item] : *dictionary)
            count += 1 + countOf(item);
    }
    return count;
}

// A file that lies beyond the bounds of what is read whole (written
// larger by something else): its entries are read one by one, the smallest
// first, for as long as they stay within half those bounds together, so
// that the file they are saved as is read whole at the next start. The
// program's own settings are a few dozen small values: they are kept,
// whatever else swelled the file.
Loaded salvage(std::string_view bytes)
{
    auto entries = BundleFiles::plistDictionaryEntries(bytes);
    if (!entries)
        return {Loaded::State::unreadable, {}};
    Loaded loaded{Loaded::State::salvaged, {}, false, entries->size()};
    std::stable_sort(entries->begin(), entries->end(), [](auto a, auto b) { return a.size() < b.size(); });
    std::size_t size = 0;
    std::size_t count = 0;
    for (const std::string_view entry : *entries) {
        if (size + entry.size() > BundleFiles::maxPlistSize / 2)
            break;
        auto values = entryValues(entry);
        if (!values)
            continue;
        std::size_t entryCount = 0;
        for (const auto& [key, value] : *values)
            entryCount += 1 + countOf(value);
        if (count + entryCount > BundleFiles::maxPlistValues / 2) {
            // Every entry makes a key and a value at the least: once not
            // even that fits, no later one does.
            if (count + 2 > BundleFiles::maxPlistValues / 2)
                break;
            continue;
        }
        size += entry.size();
        count += entryCount;
        for (auto& [key, value] : *values)
            loaded.values.try_emplace(key, std::move(value));
    }
    // Nothing to keep: as any file that cannot be read.
    if (loaded.values.empty())
        return {Loaded::State::unreadable, {}};
    return loaded;
}

Loaded readFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found)
        return {Loaded::State::missing, {}};
    FileIO::FileFailure failure = FileIO::FileFailure::failed;
    const auto bytes = FileIO::readStream(path, PlistDefaults::largestSalvaged, &failure);
    if (!bytes)
        return {Loaded::State::unreadable, {}, failure == FileIO::FileFailure::notRegular};
    if (bytes->size() > PlistDefaults::largestSalvaged)
        return {Loaded::State::unreadable, {}};
    if (!BundleFiles::withinPlistBounds(*bytes))
        return salvage(*bytes);
    const BundleFiles::Plist root = BundleFiles::parsePlist(*bytes);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return {Loaded::State::unreadable, {}};
    auto values = fromNode(root.get());
    return {Loaded::State::read, values ? *values->asDictionary() : UserDefaults::Dictionary()};
}

// Whether the file at `path` is too large to be read whole: the salvage's
// reading, which may take long.
bool needsSalvage(const std::filesystem::path& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || status.type() != std::filesystem::file_type::regular)
        return false;
    return std::filesystem::file_size(path, error) > BundleFiles::maxPlistSize && !error;
}

// Renames `from` to `to` unless something is at `to` already; errno tells
// why not.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot promise it: look first.
    std::error_code error;
    if (std::filesystem::symlink_status(to, error).type() != std::filesystem::file_type::not_found) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Moves the file at `path` to a name beside it that says it could not be
// read and when: "<name>.unreadable-<date>.plist", with a number added when
// that is taken. The name it got; none, with errno set, when it stays.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path)
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d-%H%M%S", &parts);
    const std::string stem = path.stem().string() + ".unreadable-" + date;
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string suffix = attempt == 1 ? "" : "-" + std::to_string(attempt);
        const auto aside = path.parent_path() / (stem + suffix + ".plist");
        if (renameWithoutReplacing(path, aside))
            return aside;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

PlistDefaults::PlistDefaults(const std::filesystem::path& path, Log* log, Salvage salvage)
    : m_path(path)
    , m_log(log)
{
    if (salvage == Salvage::later && needsSalvage(m_path)) {
        // Whatever is there is never saved over before it has gone aside.
        m_salvageLeft = true;
        m_writable = false;
        loadLater();
        return;
    }
    load(take(readFile(m_path)));
}

PlistDefaults::~PlistDefaults()
{
    *m_alive = false;
}

void PlistDefaults::salvageOn(Executor& executor)
{
    if (!std::exchange(m_salvageLeft, false))
        return;
    auto loaded = std::make_shared<std::optional<Loaded>>();
    executor.run([loaded, path = m_path] { loaded->emplace(readFile(path)); },
        [this, loaded, alive = m_alive] {
            if (!*alive)
                return;
            m_writable = true;
            lateLoad(take(std::move(**loaded)));
        });
}

UserDefaults::Dictionary PlistDefaults::take(Loaded loaded)
{
    const Logger logger(m_log, "defaults");
    if (loaded.state == Loaded::State::unreadable) {
        // Whatever is there may be the user's settings all the same, written
        // by something else or damaged: it is kept for them, never written over.
        const auto aside = moveAside(m_path);
        const int failure = errno;
        if (loaded.notRegular)
            logger.error("The settings file %{public}s is not a regular file",
                {ProgramFolders::shown(m_path, ProgramFolders::home())});
        if (aside) {
            logger.error("Couldn’t read the settings: moved them aside as %{public}s and started from the defaults",
                {aside->filename().string()});
        } else {
            logger.error("Couldn’t read the settings nor move them aside (%{public}s): changes won’t be saved",
                {std::strerror(failure)});
            m_writable = false;
        }
    } else if (loaded.state == Loaded::State::salvaged) {
        // The whole file is kept aside for whatever was not taken; what was
        // taken is saved at once, so that the next start finds it.
        const auto aside = moveAside(m_path);
        const int failure = errno;
        if (aside) {
            logger.error("The settings file is larger than the program reads: kept %ld of its %ld settings and moved "
                         "it aside as %{public}s",
                {std::int64_t(loaded.values.size()), std::int64_t(loaded.entries), aside->filename().string()});
            save(loaded.values);
        } else {
            logger.error("The settings file is larger than the program reads: kept %ld of its %ld settings, but "
                         "couldn’t move it aside (%{public}s): changes won’t be saved",
                {std::int64_t(loaded.values.size()), std::int64_t(loaded.entries), std::strerror(failure)});
            m_writable = false;
        }
    }
    return std::move(loaded.values);
}

std::filesystem::path PlistDefaults::filePath(const ProgramFolders& folders)
{
    return folders.config / fileName;
}

void PlistDefaults::save(const Dictionary& values)
{
    if (!m_writable)
        return;
    const Node root(toNode(DefaultsValue(values)));
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (!xml)
        return;
    const QByteArray bytes(xml, static_cast<qsizetype>(length));
    plist_to_xml_free(xml);

    // A failed write leaves the old file whole; the values stay in memory and
    // the next change tries again.
    FileIO::writeAtomically(m_path, bytes, {.makeFolder = true});
}

} // namespace quarn
