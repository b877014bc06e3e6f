// Reading tar headers (POSIX ustar with its prefix, pax extended headers,
// GNU long names and old-sparse maps) for the folder members they name.
#include "TRinstTarFolders.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace {

const size_t kBlock = 512;
// The longest long name or extended header kept; a longer one (no name is
// that long) passes unread.
const unsigned long long kMaxKept = 1 << 20;

// A number field: octal digits, or base-256 when the first byte's high bit
// is set (large sizes).
unsigned long long Number(const char *field, size_t size)
{
    const unsigned char *f = reinterpret_cast<const unsigned char *>(field);
    unsigned long long value = 0;
    if (f[0] & 0x80) {
        value = f[0] & 0x3f;
        for (size_t i = 1; i < size; i++)
            value = value << 8 | f[i];
        return value;
    }
    size_t i = 0;
    while (i < size && (f[i] == ' ' || f[i] == '\0'))
        i++;
    for (; i < size && f[i] >= '0' && f[i] <= '7'; i++)
        value = value * 8 + (f[i] - '0');
    return value;
}

std::string Text(const char *field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// Types whose header is followed by no data, whatever its size says.
bool WithoutData(char type)
{
    return type == '1' || type == '2' || type == '3' || type == '4' || type == '6';
}

}  // namespace

namespace trinst {

void TarFolders::feed(const char *data, size_t size)
{
    while (size > 0 && state_ != State::Ended) {
        if (state_ == State::Header) {
            size_t take = std::min(size, kBlock - block_.size());
            block_.append(data, take);
            data += take;
            size -= take;
            if (block_.size() == kBlock) {
                header();
                block_.clear();
            }
            continue;
        }
        if (state_ == State::Extension) {
            size_t take = std::min(size, kBlock - block_.size());
            block_.append(data, take);
            data += take;
            size -= take;
            if (block_.size() == kBlock) {
                // Each extension block says whether another one follows.
                if (block_[504] == 0) {
                    left_ = (extendedSize_ + kBlock - 1) / kBlock * kBlock;
                    if (left_ > 0)
                        state_ = State::Data;
                    else
                        dataEnded();
                }
                block_.clear();
            }
            continue;
        }
        size_t take = static_cast<size_t>(std::min<unsigned long long>(size, left_));
        size_t kept = static_cast<size_t>(std::min<unsigned long long>(take, keep_));
        kept_.append(data, kept);
        keep_ -= kept;
        data += take;
        size -= take;
        left_ -= take;
        if (left_ == 0)
            dataEnded();
    }
}

void TarFolders::header()
{
    const char *h = block_.data();
    if (std::all_of(block_.begin(), block_.end(), [](char c) { return c == '\0'; })) {
        state_ = State::Ended;
        return;
    }
    const char type = h[156];
    unsigned long long size = Number(h + 124, 12);
    if (type == 'L' || type == 'x') {
        // The name, or the extended header, of the member that follows.
        keptType_ = size <= kMaxKept ? type : 0;
        keep_ = keptType_ != 0 ? size : 0;
        kept_.clear();
    } else if (type != 'K' && type != 'g') {
        std::string name = name_;
        if (name.empty()) {
            name = Text(h, 100);
            // POSIX ustar splits a long name into a prefix and the name.
            if (memcmp(h + 257, "ustar", 6) == 0 && h[345] != '\0')
                name = Text(h + 345, 155) + "/" + name;
        }
        if (sized_)
            size = size_;
        name_.clear();
        sized_ = false;
        // Old archives mark a folder by the '/' that ends a file's name.
        const bool folder = type == '5' || type == 'D' ||
                            ((type == '0' || type == '\0' || type == '7') && !name.empty() &&
                             name.back() == '/');
        std::string rel;
        if (folder && ExtractedName(name, &rel))
            folders_.insert(rel);
        if (WithoutData(type))
            size = 0;
        // A GNU old-sparse member's map goes on in extension blocks before
        // its data.
        if (type == 'S' && h[482] != 0) {
            extendedSize_ = size;
            state_ = State::Extension;
            return;
        }
    }
    left_ = (size + kBlock - 1) / kBlock * kBlock;
    if (left_ > 0)
        state_ = State::Data;
    else
        dataEnded();
}

void TarFolders::dataEnded()
{
    state_ = State::Header;
    if (keptType_ == 'L') {
        name_ = Text(kept_.data(), kept_.size());
    } else if (keptType_ == 'x') {
        // Records "<length> <key>=<value>\n", the length counting the whole
        // record.
        size_t at = 0;
        while (at < kept_.size()) {
            char *end = nullptr;
            unsigned long long length = strtoull(kept_.c_str() + at, &end, 10);
            size_t space = static_cast<size_t>(end - kept_.c_str());
            if (length == 0 || at + length > kept_.size() || space >= at + length ||
                kept_[space] != ' ')
                break;
            std::string record = kept_.substr(space + 1, at + length - space - 2);
            size_t equals = record.find('=');
            if (equals != std::string::npos) {
                const std::string key = record.substr(0, equals), value = record.substr(equals + 1);
                if (key == "path") {
                    name_ = value;
                } else if (key == "size") {
                    size_ = strtoull(value.c_str(), nullptr, 10);
                    sized_ = true;
                }
            }
            at += length;
        }
    }
    keptType_ = 0;
    kept_.clear();
}

bool TarFolders::ExtractedName(const std::string &name, std::string *rel)
{
    // tar takes leading '/' away and refuses a name with a ".." in it.
    rel->clear();
    size_t i = 0;
    while (i < name.size()) {
        size_t end = name.find('/', i);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(i, end - i);
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            *rel += (rel->empty() ? "" : "/") + part;
        i = end + 1;
    }
    return true;
}

std::string TarFolders::text() const
{
    std::string all;
    for (const std::string &folder : folders_) {
        all += folder;
        all += '\0';
    }
    return all;
}

void TarFolders::take(const std::string &text)
{
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find('\0', i);
        if (end == std::string::npos)
            break;
        folders_.insert(text.substr(i, end - i));
        i = end + 1;
    }
}

}  // namespace trinst
