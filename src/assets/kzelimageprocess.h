#ifndef ZEL_ASSETS_KZELIMAGEPROCESS_H
#define ZEL_ASSETS_KZELIMAGEPROCESS_H

#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

struct KZelImageData;

/// The base of filters that work on frame buffers in place. The SDK holds no concrete
/// process: programs and plug-ins register them.
class KZelImageProcess : public KZelObject
{
public:
    /// The kinds of frame buffer, as bits: they belong to the concrete processes.
    enum EFrameBufferType : int
    {
    };

    /// Invalid until the first manager registers the class; invalid again after the last
    /// manager is gone.
    inline static kZelClassId ClassId;
    /// The creator the class is registered with. Nothing in the SDK sets it, so the class
    /// is registered without one and creating it by its class id makes nothing, unless a
    /// program sets it before the first manager is created.
    inline static kZelPlugConstructor SdkManagerCreate = nullptr;

    /// Null unless a concrete class was put in the class's place.
    static KZelImageProcess* Create(KZelSdkManager* manager, const char* name);

    kZelClassId GetClassId() const override { return ClassId; }

    /// The kinds of buffer the process wants, as a mask; -1 (all) by default.
    KZelTypedProperty<int> FrameBufferFilter;

    /// The type's bits meet "FrameBufferFilter".
    virtual bool WantsBufferType(EFrameBufferType type) const;
    /// Runs the concrete process on the buffer; the four integers are its own.
    bool ProcessInplaceImageData(KZelImageData* data, EFrameBufferType* types, int a, int b, int c, int d);

protected:
    KZelImageProcess(KZelSdkManager& manager, const char* name) : KZelObject(manager, name) {}

    bool ConstructProperties(bool forceSet) override;
    virtual bool DoProcessInplaceImageData(KZelImageData* data, EFrameBufferType* types, int a, int b, int c,
                                           int d) = 0;
};

} // namespace zelsdk_2012_0

#endif
