#pragma once

// What the offer to move the program into Applications runs on, on a
// throwaway machine: the program's bundle in ~/Downloads (build 40), the
// machine's installed applications, and fakes for the rest, all handed to
// the controller through `platform`.

#include "platform/MainBundle.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxApps.h"
#include "support/FakeDefaults.h"
#include "support/FakeInstallServices.h"
#include "support/FakeSystem.h"
#include "support/FakeTime.h"
#include "support/RecordingLog.h"
#include "support/ThrowawayMachine.h"

namespace quarn::test {

struct MoveServices {
    MoveServices()
    {
        bundle = MainBundle{.identifier = "app.quarn.Quarn",
            .location = machine
                            .makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .build = "40"},
                                machine.home() / "Downloads")
                            .string(),
            .shortVersion = "1.4",
            .build = "40"};
        platform.executor = &executor;
        platform.defaults = &defaults;
        platform.log = &log;
        platform.apps = &apps;
        platform.workspace = &workspace;
        platform.mainBundle = &bundle;
        platform.diskImageVolumes = &volumes;
        platform.runningCopies = &running;
        platform.trash = &trash;
        platform.extendedAttributes = &attributes;
    }

    ThrowawayMachine machine;
    MainBundle bundle;
    InlineExecutor executor;
    FakeDefaults defaults;
    RecordingLog log;
    LinuxApps apps;
    FakeWorkspace workspace;
    FakeDiskImageVolumes volumes;
    FakeRunningCopies running;
    FakeTrash trash{machine.scratch() / "Trash"};
    FakeExtendedAttributes attributes;
    Platform platform;
};

} // namespace quarn::test
