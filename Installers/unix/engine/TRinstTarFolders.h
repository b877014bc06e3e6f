// The folders that a tar archive holds as entries of their own, read from
// its headers as the archive passes on its way to tar. tar sets the mode
// and times of such a folder, also where one stands already, and leaves a
// folder that it only makes on the way to an entry as it finds it; whoever
// puts tar's work in place has to tell the two apart.
#ifndef TRINSTTARFOLDERS_H
#define TRINSTTARFOLDERS_H

#include <stddef.h>

#include <set>
#include <string>

namespace trinst {

class TarFolders {
public:
    // The next bytes of the archive, in pieces of any size. Nothing is read
    // past the archive's end (its first zero block).
    void feed(const char *data, size_t size);

    // Whether the archive holds the folder rel, a path as tar extracts it:
    // relative, without "." or empty components and without a trailing
    // '/' ("" is the folder tar runs in, an entry "./" of the archive).
    bool holds(const std::string &rel) const { return folders_.count(rel) != 0; }
    bool ended() const { return state_ == State::Ended; }

    // The folders as one text and back, to hand them from one process to
    // another: each name ends with a NUL byte.
    std::string text() const;
    void take(const std::string &text);

    // A member's name as tar extracts it (see holds); false for a name
    // that tar refuses (a component "..").
    static bool ExtractedName(const std::string &name, std::string *rel);

private:
    void header();
    void dataEnded();

    enum class State { Header, Extension, Data, Ended };
    State state_ = State::Header;
    std::string block_;            // the header being gathered
    unsigned long long left_ = 0;  // data and padding bytes still to pass
    unsigned long long keep_ = 0;  // of which the leading ones are kept
    char keptType_ = 0;            // 'L' (a long name) or 'x' (an extended header)
    std::string kept_;
    std::string name_;             // the name the next member takes, when given
    bool sized_ = false;           // an extended header gave the next member's size
    unsigned long long size_ = 0;
    unsigned long long extendedSize_ = 0;  // the data after a sparse member's extension blocks
    std::set<std::string> folders_;
};

}  // namespace trinst

#endif
