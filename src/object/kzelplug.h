#ifndef ZEL_OBJECT_KZELPLUG_H
#define ZEL_OBJECT_KZELPLUG_H

#include "manager/kzelclassid.h"
#include "object/kzelevents.h"

namespace zelsdk_2012_0 {

class KZelObject;
class KZelSdkManager;

/// The base of every SDK object, and an event emitter: its class, its runtime class (the
/// class it was registered under) and its two-step construction and destruction.
class KZelPlug : public kzelevents::KZelEmitter
{
public:
    /// The invalid class id: a bare plug is of no registered class.
    static kZelClassId ClassId;

    /// Asks for an object of the invalid class id: always null, nothing registered.
    static KZelPlug* Create(KZelSdkManager* manager, const char* name);

    virtual kZelClassId GetClassId() const { return ClassId; }
    /// Unregisters from the manager (every entry), Destruct, the destructor, then the block
    /// back to the allocation hooks. A plug already being destroyed is left alone.
    virtual void Destroy(bool recursive = false, bool dependents = false);
    /// Between the start of Destroy and the end of the plug.
    bool IsBeingDestroyed() const { return mDestroying; }
    virtual KZelSdkManager* GetZelSdkManager() const { return nullptr; }
    /// This class is id or derives from it.
    virtual bool Is(const kZelClassId& id) const { return GetClassId().Is(id); }
    virtual bool IsRuntime(const kZelClassId& id) const { return GetRuntimeClassId().Is(id); }
    /// A bare plug keeps none.
    virtual bool SetRuntimeClassId(const kZelClassId&) { return false; }
    virtual kZelClassId GetRuntimeClassId() const { return GetClassId(); }
    virtual bool IsRuntimePlug() const { return GetRuntimeClassId() != GetClassId(); }
    virtual ~KZelPlug() = default;

    /// While set, destroying a property's connection record forgets its connections instead
    /// of disconnecting the far ends one by one, and objects leave their connections and
    /// source objects alone when destroyed (for destroying a whole scene at once). The mode
    /// is the setting thread's own: another thread's objects, under another manager, still
    /// disconnect when they go.
    static void SetWipeMode(bool wipe) { sgWipeMode = wipe; }
    static bool GetWipeMode() { return sgWipeMode; }

    static thread_local bool sgWipeMode;

protected:
    KZelPlug() = default;
    /// Neither the manager nor the name is kept here.
    KZelPlug(KZelSdkManager&, const char*) {}

    virtual void Construct(const KZelPlug*) {}
    virtual void Destruct(bool, bool) {}
    /// The object this plug is, if any: Destroy asks it of every plug, and a cast through a
    /// deep class hierarchy costs far more.
    virtual KZelObject* AsObject() { return nullptr; }
    /// Marks the plug as on its way out and drops queued work that names it; false when it
    /// already was.
    bool BeginDestroy();

private:
    bool mDestroying = false;
};

} // namespace zelsdk_2012_0

#endif
