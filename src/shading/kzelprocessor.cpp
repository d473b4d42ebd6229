/*
 * Runs the default collection walk that derived processors inherit and registers the processor
 * classes with a manager. A collection goes through the begin hook, the walk and the end hook, and
 * the walk hands its members to the virtual per-object step, so a derived class can replace that
 * step alone. The static ClassId fields are shared state: Module_ProcessorsInit fills them, and
 * ForgetProcessorClasses resets them so that a later start registers afresh.
 */
#include "shading/kzelprocessor.h"

#include "object/kzelcollection.h"
#include "shading/kzelprocessorshaderdependency.h"
#include "shading/kzelprocessorxrefcopy.h"
#include "shading/kzelprocessorxrefcopyuserlibrary.h"

namespace zelsdk_2012_0 {

namespace {

// A valid id is not enough for the early return: this manager must also find the same id under the
// name. Otherwise the class is registered and its ClassId overwritten.
template <typename T>
bool Register(KZelSdkManager& manager, const char* name, const kZelClassId& parent)
{
    // Started again on a live registry, the class keeps the record it already has there.
    if (T::ClassId.IsValid() && manager.FindClass(name) == T::ClassId)
        return true;
    T::ClassId = manager.Internal_RegisterZelClass(name, parent, &T::SdkManagerCreate, nullptr, nullptr);
    return T::ClassId.IsValid();
}

} // namespace

bool KZelProcessor::ProcessCollection(KZelCollection* collection)
{
    if (!internal_ProcessCollectionBegin(collection))
        return false;
    const bool processed = internal_ProcessCollection(collection);
    internal_ProcessCollectionEnd(collection);
    return processed;
}

bool KZelProcessor::ProcessObject(KZelObject* object) { return internal_ProcessObject(object); }

bool KZelProcessor::internal_ProcessCollectionBegin(KZelCollection*) { return true; }

bool KZelProcessor::internal_ProcessCollectionEnd(KZelCollection*) { return true; }

bool KZelProcessor::internal_ProcessObject(KZelObject*) { return false; }

bool KZelProcessor::internal_ProcessCollection(KZelCollection* collection)
{
    // A null collection counts as an empty one, so the walk succeeds.
    if (!collection)
        return true;
    const KZelProperty root = collection->GetRootProperty();
    const int count = root.GetSrcObjectCount(KZelObject::ClassId);
    for (int i = 0; i < count; ++i) {
        KZelObject* object = root.GetSrcObject(KZelObject::ClassId, i);
        if (!object)
            break;
        internal_ProcessObject(object);
    }
    return true;
}

bool Module_ProcessorsInit(KZelSdkManager* manager)
{
    if (!manager)
        return false;
    // Parents come before derived classes, because each call passes the parent's ClassId, which
    // the earlier call has filled. The &= does not short-circuit, so the later classes are still
    // tried after a failure.
    bool registered = Register<KZelProcessor>(*manager, "KZelProcessor", KZelObject::ClassId);
    registered &= Register<KZelProcessorXRefCopy>(*manager, "KZelProcessorXRefCopy", KZelProcessor::ClassId);
    registered &= Register<KZelProcessorXRefCopyUserLibrary>(*manager, "KZelProcessorXRefCopyUserLibrary",
                                                             KZelProcessorXRefCopy::ClassId);
    registered &= Register<KZelProcessorShaderDependency>(*manager, "KZelProcessorShaderDependency",
                                                          KZelProcessor::ClassId);
    return registered;
}

bool Module_ProcessorsRelease(KZelSdkManager*) { return true; }

void ForgetProcessorClasses()
{
    KZelProcessor::ClassId = kZelClassId();
    KZelProcessorXRefCopy::ClassId = kZelClassId();
    KZelProcessorXRefCopyUserLibrary::ClassId = kZelClassId();
    KZelProcessorShaderDependency::ClassId = kZelClassId();
}

} // namespace zelsdk_2012_0
