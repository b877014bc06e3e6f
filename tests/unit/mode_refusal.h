// Mode changes refused, as a file system that takes none refuses them. The
// unit test program is linked with -Wl,--wrap=fchmod: every fchmod of the
// installer's code and of the tests comes through here first.
#ifndef TRINST_MODE_REFUSAL_H
#define TRINST_MODE_REFUSAL_H

namespace trinst_test {

// While one lives, every fchmod fails with EPERM and changes nothing.
class RefusedModeChanges {
public:
    RefusedModeChanges();
    ~RefusedModeChanges();
    RefusedModeChanges(const RefusedModeChanges &) = delete;
    RefusedModeChanges &operator=(const RefusedModeChanges &) = delete;
};

}  // namespace trinst_test

#endif
