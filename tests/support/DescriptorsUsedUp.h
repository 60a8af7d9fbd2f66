#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quarn::test {

// While it lives, this process can open no further file descriptor.
class DescriptorsUsedUp {
public:
    DescriptorsUsedUp()
    {
        EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &m_saved), 0);
        // The lowest free number is the one the next descriptor would get.
        const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowestFree);
        const rlimit lowered{rlim_t(lowestFree), m_saved.rlim_max};
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        EXPECT_LT(open("/dev/null", O_RDONLY | O_CLOEXEC), 0);
    }
    ~DescriptorsUsedUp() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

private:
    rlimit m_saved{};
};

} // namespace quarn::test
