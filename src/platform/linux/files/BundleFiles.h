#pragma once

// Reading application bundles from the file system. Plain C++ with libplist
// and nothing else, so that the open helper can share it without loading Qt.

#include "platform/BundleInfo.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quarn::BundleFiles {

// A reading of many files that stands for what is installed (the index of
// the apps) is worth keeping only when nothing but absence stood in its
// way: one that could not open a folder or a file for a reason that passes
// (no descriptor, memory or disk space left, an I/O error) has read less
// than there is. While a ReadFailures lives, the readers of this thread
// note in it every file and folder they could not open, list, read or
// write for such a reason: readFile() below, and the readers of the
// desktop's apps (DesktopApps, DesktopEntry, DesktopAppBundles). What is
// not there, what this user may not read and what is of the wrong kind (a
// folder for a file) are no failure: they last until something changes,
// which the watches of the folders tell, so waiting for them to pass would
// keep the index as it is for good.
class ReadFailures {
public:
    ReadFailures();
    ~ReadFailures();
    ReadFailures(const ReadFailures&) = delete;
    ReadFailures& operator=(const ReadFailures&) = delete;

    struct Failure {
        std::filesystem::path path;
        std::string reason; // "Too many open files"
    };
    // The first failure noted; none while there is none.
    const std::optional<Failure>& first() const { return m_first; }

    // Notes on every ReadFailures of this thread that `path` could not be
    // read for `error`, when that is a failure.
    static void note(const std::filesystem::path& path, std::error_code error);
    // Notes a failure another thread met on every ReadFailures of this one.
    static void note(const Failure& failure);
    static bool isFailure(std::error_code error);

private:
    std::optional<Failure> m_first;
    ReadFailures* m_outer;
};

// The file's first `limit` bytes and one more, so that a caller can tell a
// file over its limit; none when it cannot be opened or read (noted as
// ReadFailures says).
std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t limit);
// The same of the file `name` in the open folder `folder` (AT_FDCWD: `name`
// is a path), noted as `path`.
std::optional<std::string> readFileAt(
    int folder, const std::string& name, const std::filesystem::path& path, std::size_t limit);

// The bundle at `location`: its Contents/Info.plist (XML or binary) must
// be readable by parsePlist() and hold a dictionary. None otherwise. A text
// field holding a NUL is taken as missing.
std::optional<BundleInfo> read(const std::filesystem::path& location);

// The folders applications are installed in, in search order:
// <root>/Applications, <root>/System/Applications and ~/Applications, where
// <root> is $QUARN_SYSTEM_ROOT ("/" when unset) and ~ is $HOME.
std::vector<std::filesystem::path> applicationFolders();

// The bundles in `folder`, by name, and those in its plain subfolders (as
// Utilities), which hold bundles too.
std::vector<BundleInfo> bundlesIn(const std::filesystem::path& folder);

// The first bundle with this identifier in the application folders.
std::optional<BundleInfo> find(std::string_view identifier);

// The nearest folder around `path` (or `path` itself) whose name ends with
// ".app"; none when there is none.
std::optional<std::filesystem::path> enclosingBundle(const std::filesystem::path& path);

// A name that stays one entry of its folder: not empty, not "." or "..",
// no "/" and no NUL.
bool isPlainFileName(std::string_view name);

// Property lists from files anyone may write (an app's Info.plist, the
// settings file). The library reads a binary one recursively, one call per
// level of nesting, expands an object each time it is referred to, frees
// every tree recursively, and files each key of an XML dictionary after
// looking through those before it: a deeply nested, self-multiplying or merely long
// file would overflow the stack or run for seconds to minutes. So a file is
// refused before the library sees it when it is larger than maxPlistSize,
// nests arrays and dictionaries deeper than maxPlistDepth, or holds more than
// maxPlistValues values (keys included) or more than maxPlistSize bytes of
// text and data, counting each reference as the copy it becomes. In an XML
// file the library also moves the rest of a text along once for each
// character escape in it ("&amp;", "&#233;"): more than maxPlistEscapes of
// them are refused too. Real files stay far below all of these (an app's
// Info.plist holds tens to a few hundred values in a few KB to a few tens of
// KB, and a handful of escapes; the settings, a few dozen values); any file
// within them is read in milliseconds (bench/PlistBench.cpp).
constexpr std::size_t maxPlistSize = 1 << 20;
constexpr std::size_t maxPlistDepth = 256;
constexpr std::size_t maxPlistValues = 10000;
constexpr std::size_t maxPlistEscapes = 1000;

struct PlistFree {
    void operator()(void* node) const;
};
// A property list's root node (a plist_t) and everything below it.
using Plist = std::unique_ptr<void, PlistFree>;

// The property list in `bytes`, XML or binary; none when the library cannot
// read it or it lies beyond the bounds above. The library hands out a text
// holding a NUL cut short, so a dictionary's entry whose key holds one is
// left out, and a text that holds one is read as one that plistText()
// refuses. An XML file holding a NUL is no XML and is refused.
Plist parsePlist(std::string_view bytes);

// Whether `bytes` stay within the bounds above, as far as their structure
// tells; says nothing of whether the library can read them.
bool withinPlistBounds(std::string_view bytes);

// The entries of the dictionary at the top of the XML property list
// `bytes`, each from its <key> to the end of its value, in order, however
// large the file: a file beyond the bounds above can be read an entry at a
// time. None when `bytes` are no XML property list with a dictionary at its
// top, as far as their structure tells (a binary one included).
std::optional<std::vector<std::string_view>> plistDictionaryEntries(std::string_view bytes);

// The items of an array node (a plist_t) in order; none for any other node.
// Asking the library for each item by its index would count from the first
// every time.
std::vector<void*> plistItems(void* node);

// The text of a string node (a plist_t); none for any other node, and for a
// text holding a NUL, which the library hands out cut short or not at all.
std::optional<std::string> plistText(void* node);

} // namespace quarn::BundleFiles
