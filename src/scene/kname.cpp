/*
 * Copies and sets an object's names and splits its namespace into separately allocated parts.
 */
#include "scene/kname.h"

#include "core/kzelmemoryallocator.h"

#include <new>

namespace zelsdk_2012_0 {

KName::KName(const char* name) : mCurrentName(name), mInitialName(name) {}

KName::KName(const KName& other) : mCurrentName(other.mCurrentName), mInitialName(other.mInitialName) {}

KName& KName::operator=(const KName& other)
{
    mInitialName = other.mInitialName;
    mCurrentName = other.mCurrentName;
    return *this;
}

void KName::SetInitialName(const char* name)
{
    mInitialName = name;
    mCurrentName = name;
}

namespace {

/// False when memory runs out; the part is then left out.
bool AppendPart(KArrayTemplate<KString*>& parts, const char* text, size_t length)
{
    void* memory = ZelSdkMalloc(sizeof(KString));
    if (!memory)
        return false;
    KString* part = new (memory) KString(text, length);
    if (parts.Add(part) < 0) {
        // The string was built in hook-allocated memory, so it is destroyed by hand before that
        // memory is freed.
        part->~KString();
        ZelSdkFree(part);
        return false;
    }
    return true;
}

} // namespace

KArrayTemplate<KString*> KName::GetNameSpaceArray(char separator) const
{
    KArrayTemplate<KString*> parts;
    const char* text = mNameSpace.Buffer();
    size_t end = mNameSpace.GetLen();
    if (end == 0)
        return parts;
    // Scanning from the end makes "a:b:c" give "c", "b", "a" for the separator ':'. A separator at
    // either end, or two in a row, still adds a part of length zero.
    for (size_t i = end; i > 0; --i) {
        if (text[i - 1] != separator)
            continue;
        AppendPart(parts, text + i, end - i);
        end = i - 1;
    }
    AppendPart(parts, text, end);
    return parts;
}

} // namespace zelsdk_2012_0
