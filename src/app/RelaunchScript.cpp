#include "app/RelaunchScript.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace quarn::RelaunchScript {
namespace {

// Waits for the old process, a fifth of a second at a time, but not for
// ever: a process that doesn't quit must not end up beside a second copy
// started by this script.
constexpr std::string_view waitLine
    = "n=0; while kill -0 \"$1\" 2>/dev/null; do if [ \"$n\" -ge $(($5 * 5)) ]; then"
      " printf '[app.quarn.Quarn:relaunch] error: Quarn (process %s) didn’t quit within %s s; not relaunching\\n'"
      " \"$1\" \"$5\" >&2; exit 1; fi; n=$((n + 1)); /bin/sleep 0.2; done";
constexpr std::string_view openLine = "\"$4\" \"$2\"";
// Ejecting a disk image here is unmounting its loop device through udisks;
// without udisks the image stays.
constexpr std::string_view detachLine
    = "[ -z \"$3\" ] || ! command -v udisksctl >/dev/null 2>&1 || {"
      " d=$(findmnt -n -o SOURCE --mountpoint \"$3\" 2>/dev/null); [ -z \"$d\" ] || for i in 1 2 3 4 5; do"
      " udisksctl unmount --no-user-interaction -b \"$d\" >/dev/null 2>&1 && {"
      " case $d in /dev/loop*) udisksctl loop-delete --no-user-interaction -b \"$d\" >/dev/null 2>&1;; esac;"
      " break; }; /bin/sleep 1; done; }";

const std::string& script()
{
    static const std::string text
        = std::string(waitLine) + "\n" + std::string(openLine) + "\n" + std::string(detachLine);
    return text;
}

} // namespace

std::string_view text()
{
    return script();
}

std::vector<std::string> arguments(std::int64_t pid, const std::string& opening,
    const std::optional<std::string>& detaching, const std::string& openCommand, std::chrono::seconds limit)
{
    return {"-c", script(), "sh", std::to_string(pid), opening, detaching.value_or(""), openCommand,
        std::to_string(limit.count())};
}

std::string openCommand(const std::string& opening, const std::string& fallback)
{
    const QFileInfo inside(QString::fromStdString(opening + "/Contents/Helpers/open"));
    if (inside.isFile() && inside.isExecutable())
        return opening + "/Contents/Helpers/open";
    return fallback;
}

std::optional<std::string> start(const std::vector<std::string>& arguments)
{
    QStringList list;
    for (const auto& argument : arguments)
        list.append(QString::fromStdString(argument));
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments(list);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    // Not inside the old bundle or a disk image, which would then be busy.
    process.setWorkingDirectory(QStringLiteral("/"));
    if (!process.startDetached())
        return process.errorString().isEmpty() ? std::string("the relaunch script couldn’t start")
                                               : process.errorString().toStdString();
    return std::nullopt;
}

} // namespace quarn::RelaunchScript
