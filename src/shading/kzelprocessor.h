#ifndef ZEL_SHADING_KZELPROCESSOR_H
#define ZEL_SHADING_KZELPROCESSOR_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

class KZelCollection;

/// The base of processors, which do their work once for each object they are handed, alone
/// or as the members of a collection. The base itself does nothing per object.
class KZelProcessor : public KZelObjectClass<KZelProcessor, KZelObject>
{
public:
    /// The begin hook, the walk over the members and the end hook. False at once, with
    /// neither the walk nor the end hook run, when the begin hook answers false; else the
    /// walk's answer (the end hook's is ignored).
    bool ProcessCollection(KZelCollection* collection);
    /// The work for one object, without either hook.
    bool ProcessObject(KZelObject* object);

protected:
    friend class KZelObjectClass<KZelProcessor, KZelObject>;
    KZelProcessor(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelProcessor, KZelObject>(manager, name)
    {
    }

    /// Before a walk; the base answers true.
    virtual bool internal_ProcessCollectionBegin(KZelCollection* collection);
    /// After a walk; the base answers true.
    virtual bool internal_ProcessCollectionEnd(KZelCollection* collection);
    /// The work for one object; the base does nothing and answers false.
    virtual bool internal_ProcessObject(KZelObject* object);
    /// Processes the members counted when the walk starts, in order, up to the first that
    /// is gone; each object's answer is ignored and the walk answers true.
    virtual bool internal_ProcessCollection(KZelCollection* collection);
};

/// Registers the four processor classes with the manager, each under its own creator and
/// without file type, and keeps their ids in their static ClassId; false when one could not
/// be registered or the manager is null. A class already registered by an earlier call keeps
/// its record. Run by the class table of the first manager.
bool Module_ProcessorsInit(KZelSdkManager* manager);
/// Does nothing and answers true: the registrations stay until the class registry goes.
bool Module_ProcessorsRelease(KZelSdkManager* manager);
/// The processor classes' ids become invalid, once the class registry has destroyed their
/// records.
void ForgetProcessorClasses();

} // namespace zelsdk_2012_0

#endif
