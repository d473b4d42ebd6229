#ifndef ZEL_SHADING_KZELPROCESSOR_H
#define ZEL_SHADING_KZELPROCESSOR_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

class KZelCollection;

/// The base of processors, which walk the objects of a scene.
class KZelProcessor : public KZelObjectClass<KZelProcessor, KZelObject>
{
public:
    /// Begin, the walk over the collection's members, end; the walk's answer. False for null
    /// and when the begin refuses.
    bool ProcessCollection(KZelCollection* collection);

protected:
    friend class KZelObjectClass<KZelProcessor, KZelObject>;
    KZelProcessor(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelProcessor, KZelObject>(manager, name)
    {
    }

    /// False ends the walk before it starts; the base lets it go.
    virtual bool internal_ProcessCollectionBegin(KZelCollection* collection);
    virtual bool internal_ProcessCollectionEnd(KZelCollection* collection);
    /// One member; the base does nothing.
    virtual bool internal_ProcessObject(KZelObject* object);
    /// The base visits the source objects of the collection's root, in connection order up to
    /// the first missing one, whatever each visit answers, and answers true.
    virtual bool internal_ProcessCollection(KZelCollection* collection);
};

/// Registers the four processor classes with the manager, each under its own creator and
/// without file type, and keeps their ids in their static ClassId; false when one could not
/// be registered or the manager is null. Run by the class table of the first manager.
bool Module_ProcessorsInit(KZelSdkManager* manager);
/// The processor classes' ids become invalid: the class registry destroys their records.
bool Module_ProcessorsRelease(KZelSdkManager* manager);

} // namespace zelsdk_2012_0

#endif
