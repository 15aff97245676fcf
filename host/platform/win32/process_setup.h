#pragma once

namespace pellacorda::host::win32 {

// Attaches to the console of the process that started the program, so its output shows there;
// without one and with a debugger attached, opens a console of its own.
void attachParentConsole();

// A single-threaded COM apartment for the life of the program; a failure to enter it is ignored.
class ComApartment
{
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;
};

} // namespace pellacorda::host::win32
