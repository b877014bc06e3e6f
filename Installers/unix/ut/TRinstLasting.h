// Storage for a static object that is never destroyed.
//
// A custom-action module's end code runs at the very end of the process,
// after the program's own static objects are gone, and may call any
// exported function: whatever such a function reaches must still be there.
// Every static object of the program whose type has a destructor is held
// by a Lasting, so that none is destroyed at exit (tests/cli checks that
// setup registers no destructor to run at exit):
//
//     trinst::Lasting<std::string> refusalStore;
//     std::string &refusal = *refusalStore;
//
// What it holds at the end is still reachable, so a leak check passes it.
#ifndef TRINSTLASTING_H
#define TRINSTLASTING_H

#include <new>
#include <type_traits>
#include <utility>

namespace trinst {

template <typename T>
class Lasting {
public:
    template <typename... Args>
    explicit Lasting(Args &&...args)
    {
        static_assert(std::is_trivially_destructible<Lasting>::value,
                      "a Lasting is never destroyed");
        ::new (static_cast<void *>(bytes_)) T(std::forward<Args>(args)...);
    }
    Lasting(const Lasting &) = delete;
    Lasting &operator=(const Lasting &) = delete;

    T &operator*() { return *std::launder(reinterpret_cast<T *>(bytes_)); }
    T *operator->() { return &**this; }

private:
    alignas(T) unsigned char bytes_[sizeof(T)];
};

}  // namespace trinst

#endif
