/*
 * Keeps one project at a time as a byte vector with a read cursor, and maps names to handles of
 * host objects. PartialProjectCreate or PartialProjectOpen sets the mode, which decides whether
 * PutBytes may append or GetBytes may advance the cursor; PartialProjectClose ends either. Events
 * sent to a bridge are logged in order.
 */
#include "plugin/host/kzelobject.h"

#include "plugin/host/kobject.h"

#include <algorithm>
#include <cstring>

void KZel::PartialProjectCreate(bool binary, bool embed)
{
    mMode = eWriting;
    mBinary = binary;
    mEmbed = embed;
    mBytes.clear();
    mCursor = 0;
}

bool KZel::PartialProjectOpen(const void* data, size_t size, bool binary)
{
    mMode = eClosed;
    mBytes.clear();
    mCursor = 0;
    if (!data && size)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    mBytes.assign(bytes, bytes + size);
    mMode = eReading;
    mBinary = binary;
    return true;
}

bool KZel::PartialProjectClose(const void** data, size_t* size, bool* binary)
{
    const bool written = mMode == eWriting;
    const bool wasOpen = mMode != eClosed;
    if (data)
        *data = written ? mBytes.data() : nullptr;
    if (size)
        *size = written ? mBytes.size() : 0;
    if (binary)
        *binary = written && mBinary;
    // A written project's bytes are kept, since the caller may just have been handed a pointer
    // into them.
    if (!written) {
        mBytes.clear();
        mCursor = 0;
    }
    mMode = eClosed;
    return wasOpen;
}

bool KZel::PutBytes(const void* data, size_t size)
{
    if (mMode != eWriting || (!data && size))
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    mBytes.insert(mBytes.end(), bytes, bytes + size);
    return true;
}

size_t KZel::GetBytes(void* data, size_t size)
{
    // Outside reading nothing remains, so the count is 0; a request for 10 bytes with 4 left gets
    // 4.
    const size_t count = std::min(size, GetRemaining());
    if (count)
        std::memcpy(data, mBytes.data() + mCursor, count);
    mCursor += count;
    return count;
}

bool IZelObject::ObjectRegister(const char* name, KObject* object)
{
    if (!object || !name || !*name)
        return false;
    // Keeps a handle, not a pointer, so ObjectFind can tell that the object is gone.
    mObjects[KString(name)] = object->GetPlugHdl();
    return true;
}

KObject* IZelObject::ObjectFind(const char* name) const
{
    const auto found = mObjects.find(KString(name));
    // The downcast holds because ObjectRegister takes only KObject.
    return found == mObjects.end() ? nullptr : static_cast<KObject*>(found->second.HKPlug());
}

IZelObject* KZelObjectCreate(KEntity* entity) { return new IZelObject(entity); }

void KZelObject_GenerateEvent(IZelObject* bridge, int code, int)
{
    if (bridge)
        bridge->AddEvent(code);
}
