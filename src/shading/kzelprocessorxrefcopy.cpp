#include "shading/kzelprocessorxrefcopy.h"

namespace zelsdk_2012_0 {

KZelProcessorXRefCopy::KZelAutoRevertPropertyChanges::~KZelAutoRevertPropertyChanges()
{
    if (mProcessor)
        mProcessor->RevertPropertyChanges();
}

void KZelProcessorXRefCopy::RevertPropertyChanges()
{
    for (auto& object : mUpdatedProperties) {
        for (auto& update : object.second) {
            KString value = update.second.mFormerValue;
            update.second.mProperty.Set(&value, eZelTypeString, true);
        }
    }
}

bool KZelProcessorXRefCopy::RecordPropertyUpdate(const KZelProperty& property, const KString& formerValue)
{
    KZelObject* object = property.GetZelObject();
    if (!object)
        return false;
    mUpdatedProperties[object].emplace(property.GetName().Buffer(), PropertyUpdate{property, formerValue});
    return true;
}

} // namespace zelsdk_2012_0
