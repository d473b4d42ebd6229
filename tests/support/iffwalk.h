#ifndef ZEL_TESTS_SUPPORT_IFFWALK_H
#define ZEL_TESTS_SUPPORT_IFFWALK_H

#include "components/iff/FLIB/flchunk.h"
#include "components/iff/FLIB/vqifffile.h"

#include <string>

namespace zeltest {

inline std::string IffTagText(uint32_t tag)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((tag >> shift) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

/// Walks every group and chunk below the current level with FlEnterGroup and FlReadChunk,
/// noting "TAG:TYPE{...}" for groups and "TAG=size" for chunks. Gives 1 at the end, else the
/// code that stopped the walk.
inline int WalkIff(zelsdk_2012_0::FlFile* file, std::string* trace = nullptr)
{
    using namespace zelsdk_2012_0;
    for (;;) {
        uint32_t tag = 0, size = 0;
        const void* data = FlReadChunk(file, &tag, &size);
        if (data) {
            if (trace)
                *trace += IffTagText(tag) + "=" + std::to_string(size) + " ";
            continue;
        }
        const int error = FlGetError();
        if (error != kFlOk && error != kFlErrReadTopLevel)
            return error;
        uint32_t type = 0;
        const int entered = FlEnterGroup(file, &tag, &type);
        if (entered == kFlEnd)
            return kFlEnd;
        if (entered != kFlOk)
            return entered;
        if (trace)
            *trace += IffTagText(tag) + ":" + IffTagText(type) + "{ ";
        const int inner = WalkIff(file, trace);
        if (inner != kFlEnd)
            return inner;
        if (trace)
            *trace += "} ";
        const int left = FlLeaveGroup(file);
        if (left != kFlOk)
            return left;
    }
}

/// What every walk of hostile bytes must give: the end, or one of the library's error codes.
inline bool IsIffAnswer(int code)
{
    using namespace zelsdk_2012_0;
    switch (code) {
    case kFlEnd: case kFlErrShortGroup: case kFlErrShortStream: case kFlErrEndOfFile: case kFlErrShortFile:
    case kFlErrUnsupported: case kFlErrTopLevel: case kFlErrPastChunk: case kFlErrProperty:
    case kFlErrNoEndMarker: case kFlErrBadSize: case kFlErrGroupEnd: case kFlErrSeekBack:
    case kFlErrUnknownSize: case kFlErrNoMemory: case kFlErrBadTag: case kFlErrSystem: case kFlErrTooDeep:
    case kFlStopWalk:
        return true;
    default:
        return false;
    }
}

} // namespace zeltest

#endif
