#ifndef ZEL_TESTS_COMPONENTS_IFF_IFFTESTBYTES_H
#define ZEL_TESTS_COMPONENTS_IFF_IFFTESTBYTES_H

#include "components/iff/FLIB/flchunk.h"
#include "platform/environment.h"
#include "platform/processes.h"
#include "support/scratchfolder.h"

#include <string>

namespace ifftest {

inline std::string BE32(uint32_t value)
{
    return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                       static_cast<char>(value)};
}

/// A chunk as stored: tag, big-endian size, data, padding to the mask.
inline std::string Chunk(const std::string& tag, const std::string& data, size_t mask = 3)
{
    std::string padded = data;
    padded.resize((data.size() + mask) & ~mask, '\0');
    return tag + BE32(static_cast<uint32_t>(data.size())) + padded;
}

inline std::string Group(const std::string& tag, const std::string& type, const std::string& content, size_t mask = 3)
{
    return Chunk(tag, type + content, mask);
}

inline uint32_t Tag(const char* text) { return zelsdk_2012_0::FlMakeTag(text[0], text[1], text[2], text[3]); }

/// Everything that arrives on a pipe's read end until all writers have closed.
inline std::string Drain(int descriptor)
{
    std::string bytes;
    char piece[4096];
    long got;
    while ((got = zelsdk_2012_0::platform::ReadDescriptor(descriptor, piece, sizeof piece)) > 0)
        bytes.append(piece, static_cast<size_t>(got));
    return bytes;
}

/// Turns the library's name forms on for its lifetime.
class ScopedNameForms
{
public:
    ScopedNameForms() : mSaved(zelsdk_2012_0::FlGetOption(zelsdk_2012_0::kFlOptionNameForms))
    {
        zelsdk_2012_0::FlSetOption(zelsdk_2012_0::kFlOptionNameForms, 1);
    }
    ~ScopedNameForms() { zelsdk_2012_0::FlSetOption(zelsdk_2012_0::kFlOptionNameForms, mSaved); }

private:
    int mSaved;
};

} // namespace ifftest

#endif
