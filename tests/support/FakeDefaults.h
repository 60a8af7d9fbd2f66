#pragma once

// User defaults kept in memory: the store's reading, registering and change
// signal, with saving recorded instead of written to a file.

#include "platform/UserDefaults.h"

namespace quarn::test {

class FakeDefaults : public UserDefaults {
public:
    // Starts holding `values`, as if a settings file had them.
    explicit FakeDefaults(Dictionary values = {}) { load(std::move(values)); }

    // What the last save would have written, and how many saves there were.
    const Dictionary& saved() const { return m_saved; }
    int saveCount() const { return m_saveCount; }

protected:
    void save(const Dictionary& values) override
    {
        m_saved = values;
        ++m_saveCount;
    }

private:
    Dictionary m_saved;
    int m_saveCount = 0;
};

} // namespace quarn::test
