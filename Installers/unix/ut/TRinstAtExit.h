// What a unit keeps for the whole run (the setup description, copied texts)
// goes when the process ends through exit, on every way out the dialogs,
// the run and the installer child take: one release per unit, run among the
// static destructors, so that no exit needs a free of its own.
#ifndef TRINSTATEXIT_H
#define TRINSTATEXIT_H

namespace trinst {

// Defined at namespace scope beside what it releases, and after any static
// object the release still uses (those of a file are destroyed in reverse).
class AtExit {
public:
    explicit AtExit(void (*release)()) : release_(release) {}
    ~AtExit() { release_(); }
    AtExit(const AtExit &) = delete;
    AtExit &operator=(const AtExit &) = delete;

private:
    void (*release_)();
};

}  // namespace trinst

#endif
