#ifndef ZEL_SCENE_KZELDOCUMENT_H
#define ZEL_SCENE_KZELDOCUMENT_H

#include "object/kzelcollection.h"

namespace zelsdk_2012_0 {

class KZelPeripheral;

/// A collection that an import reads into or an export writes from. Its objects offload
/// their content through its peripheral.
class KZelDocument : public KZelCollection
{
public:
    static kZelClassId ClassId;

    static KZelDocument* Create(KZelSdkManager* manager, const char* name);
    static KZelDocument* Create(KZelObject* container, const char* name);
    static KZelPlug* SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                      const char* fileType, const char* fileSubType);

    kZelClassId GetClassId() const override { return ClassId; }

    /// None until one is given; the document does not own it.
    void SetPeripheral(KZelPeripheral* peripheral) { mPeripheral = peripheral; }
    KZelPeripheral* GetPeripheral() override { return mPeripheral; }

protected:
    KZelDocument(KZelSdkManager& manager, const char* name) : KZelCollection(manager, name) {}

private:
    KZelPeripheral* mPeripheral = nullptr;
};

} // namespace zelsdk_2012_0

#endif
