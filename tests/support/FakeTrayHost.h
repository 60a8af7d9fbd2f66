#pragma once

// A tray host the test brings and takes away; each change is announced.

#include "platform/TrayHost.h"

namespace quarn::test {

class FakeTrayHost : public TrayHost {
public:
    Kind kind() const override { return m_kind; }

    void set(Kind kind)
    {
        m_kind = kind;
        emit changed();
    }

private:
    Kind m_kind = Kind::none;
};

} // namespace quarn::test
