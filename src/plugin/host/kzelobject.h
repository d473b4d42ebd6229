#ifndef ZEL_PLUGIN_HOST_KZELOBJECT_H
#define ZEL_PLUGIN_HOST_KZELOBJECT_H
// Internal: not part of the interface.

#include "plugin/host/kplug.h"
#include "plugin/host/kstring.h"

#include <map>
#include <vector>

class KEntity;
class KObject;

/// The host's field stream of its own scene files (not the SDK's field engine of that name).
class KZel
{
public:
    /// The file the stream's partial project stands for.
    void PartialProjectSetFilePath(const char* path) { mFilePath = path; }
    const char* PartialProjectGetFilePath() const { return mFilePath.Buffer(); }

private:
    KString mFilePath;
};

/// The host's storable bridge of one file operation: its field stream, and the host objects
/// registered with it by name.
class IZelObject
{
public:
    explicit IZelObject(KEntity* entity) : mEntity(entity) {}
    virtual ~IZelObject() = default;
    IZelObject(const IZelObject&) = delete;
    IZelObject& operator=(const IZelObject&) = delete;

    KEntity* GetEntity() const { return mEntity; }
    KZel& GetZel() { return mZel; }

    /// Registers the object under the name; a later registration of the name replaces the
    /// earlier one. False for a null object or an empty name.
    bool ObjectRegister(const char* name, KObject* object);
    /// The object registered under the name; null when there is none or it is gone.
    KObject* ObjectFind(const char* name) const;
    int GetRegisteredCount() const { return static_cast<int>(mObjects.size()); }

    /// The events generated on the bridge, in order (0 load begin, 1 retrieve end, 5 store
    /// start, 6 store end).
    const std::vector<int>& GetEvents() const { return mEvents; }
    void AddEvent(int code) { mEvents.push_back(code); }

private:
    KEntity* mEntity;
    KZel mZel;
    std::map<KString, HdlKPlug> mObjects;
    std::vector<int> mEvents;
};

/// A new bridge for the entity (which may be null); deleted through its destructor.
IZelObject* KZelObjectCreate(KEntity* entity);
void KZelObject_GenerateEvent(IZelObject* bridge, int code, int reserved);

#endif
