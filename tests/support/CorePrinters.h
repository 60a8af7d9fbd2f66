/*
 * Gives GoogleTest a PrintTo for each core value. They are declared in the values' own namespaces,
 * so argument-dependent lookup finds them. The printers for Rule, RulesFile and Suggestion call
 * the Target and Rule printers in turn, so a change to one of those changes every failure message
 * that nests it.
 */
#pragma once

// Readable test failures for core values that GoogleTest would otherwise
// print as raw bytes.

#include "core/Browsers.h"
#include "core/ImportMatcher.h"
#include "core/InstallLocation.h"
#include "core/KnownApps.h"
#include "core/Matcher.h"
#include "core/ProfileLaunch.h"
#include "core/RulesFile.h"

#include <ostream>

namespace quarn {

inline void PrintTo(const MountedVolume& volume, std::ostream* out)
{
    *out << volume.mountPoint << (volume.diskImage ? " (disk image)" : " (drive)");
}

inline void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.app;
    if (target.profile)
        *out << " [" << *target.profile << "]";
}

inline void PrintTo(const Rule& rule, std::ostream* out)
{
    *out << "{" << rule.id << ", from " << rule.from << ", match " << static_cast<int>(rule.match.kind) << " (";
    for (const auto& value : rule.match.values)
        *out << value << " ";
    *out << "), open ";
    PrintTo(rule.open, out);
    *out << (rule.enabled ? "" : ", disabled") << (rule.bringForward ? ", forward" : "")
         << (rule.newWindow ? ", new window" : "") << "}";
}

inline void PrintTo(const RulesFile& file, std::ostream* out)
{
    *out << "version " << file.version << ", fallback ";
    PrintTo(file.fallback, out);
    *out << (file.cleanLinks ? ", clean" : "") << ", rules:";
    for (const auto& rule : file.rules) {
        *out << "\n  ";
        PrintTo(rule, out);
    }
}

inline void PrintTo(const Verdict& verdict, std::ostream* out)
{
    // The names are indexed by the kind's integer value. Their order must follow the declaration
    // of Verdict::Kind, and each kind needs a name here.
    const char* names[] = {"notFrom", "match", "off", "notMatched"};
    *out << names[static_cast<int>(verdict.kind)];
    // Only notFrom prints its `from`.
    if (verdict.kind == Verdict::Kind::notFrom)
        *out << "(" << verdict.from << ")";
}

inline void PrintTo(const BrowserProfile& profile, std::ostream* out)
{
    *out << "{\"" << profile.id << "\", \"" << profile.name << "\"" << (profile.isDefault ? ", default" : "") << "}";
}

inline void PrintTo(const ImportGap& gap, std::ostream* out)
{
    *out << gap.id() << " rules";
    for (const int position : gap.rules)
        *out << " " << position;
}

inline void PrintTo(const Suggestion& suggestion, std::ostream* out)
{
    *out << "{" << rawValue(suggestion.group) << ", \"" << suggestion.why << "\"" << (suggestion.on ? ", on" : "");
    for (const auto& rule : suggestion.rules) {
        *out << "\n  ";
        PrintTo(rule, out);
    }
    *out << "}";
}

namespace ProfileLaunch {

inline void PrintTo(const Plan& plan, std::ostream* out)
{
    // With no default branch, a kind outside these three prints nothing.
    switch (plan.kind) {
    case Plan::Kind::open:
        *out << "open";
        for (const auto& argument : plan.arguments)
            *out << " \"" << argument << "\"";
        break;
    case Plan::Kind::refused:
        *out << "refused: " << plan.reason;
        break;
    case Plan::Kind::profileMissing:
        *out << "profileMissing";
        break;
    }
}

} // namespace ProfileLaunch
} // namespace quarn
