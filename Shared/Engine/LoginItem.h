#pragma once

namespace tolvi {

// Whether Tolvi opens when the user logs in. One implementation per platform,
// fakes in tests.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    // What the desktop will do at the next login.
    virtual bool enabled() const = 0;
    // Registers or unregisters; false when the desktop's files could not be changed.
    virtual bool setEnabled(bool on) = 0;
};

}  // namespace tolvi
