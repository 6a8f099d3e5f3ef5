#pragma once
// Creates the command object of one request. Stateless; main thread.

#include <new>

template <class Command>
class CommandFactory {
public:
    // A new default-constructed command owned by the caller; null only when
    // memory ran out.
    static Command* getCommand() { return new (std::nothrow) Command(); }
};
