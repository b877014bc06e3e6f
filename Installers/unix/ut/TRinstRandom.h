// Names that no one else takes by chance: the private folders of an
// extraction, the line that ends a run.
#ifndef TRINSTRANDOM_H
#define TRINSTRANDOM_H

#include <stddef.h>

#include <string>

namespace trinst {

// bytes random bytes from the kernel's random source, as hex digits after
// prefix. Should the source fail, the clock and the process id still make a
// text that nothing writes by chance.
std::string RandomName(const char *prefix, size_t bytes);

}  // namespace trinst

#endif
