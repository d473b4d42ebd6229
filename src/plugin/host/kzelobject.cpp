#include "plugin/host/kzelobject.h"

#include "plugin/host/kobject.h"

bool IZelObject::ObjectRegister(const char* name, KObject* object)
{
    if (!object || !name || !*name)
        return false;
    mObjects[KString(name)] = object->GetPlugHdl();
    return true;
}

KObject* IZelObject::ObjectFind(const char* name) const
{
    const auto found = mObjects.find(KString(name));
    return found == mObjects.end() ? nullptr : static_cast<KObject*>(found->second.HKPlug());
}

IZelObject* KZelObjectCreate(KEntity* entity) { return new IZelObject(entity); }

void KZelObject_GenerateEvent(IZelObject* bridge, int code, int)
{
    if (bridge)
        bridge->AddEvent(code);
}
