/*
 * Copies and destroys a take's description, with CopyFields serving both the copy constructor and
 * assignment, and the layer records duplicated because each take frees its own.
 */
#include "scene/kzeltakeinfo.h"

#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

KZelTakeInfo::KZelTakeInfo(const KZelTakeInfo& other) { CopyFields(other); }

KZelTakeInfo& KZelTakeInfo::operator=(const KZelTakeInfo& other)
{
    if (this != &other)
        CopyFields(other);
    return *this;
}

KZelTakeInfo::~KZelTakeInfo() { DeleteLayers(); }

void KZelTakeInfo::CopyFields(const KZelTakeInfo& other)
{
    mName = other.mName;
    mImportName = other.mImportName;
    mDescription = other.mDescription;
    mSelect = other.mSelect;
    mLocalTimeSpan = other.mLocalTimeSpan;
    mReferenceTimeSpan = other.mReferenceTimeSpan;
    mImportOffset = other.mImportOffset;
    mImportOffsetType = other.mImportOffsetType;
    mTakeThumbnail = other.mTakeThumbnail;
    CopyLayers(other);
}

void KZelTakeInfo::DeleteLayers()
{
    while (mLayerInfoList.GetCount() > 0)
        ZelSdkFreeObject(mLayerInfoList.RemoveLast());
}

void KZelTakeInfo::CopyLayers(const KZelTakeInfo& other)
{
    // Without this check, DeleteLayers would free the very records that are about to be copied.
    if (this == &other)
        return;
    DeleteLayers();
    for (int i = 0; i < other.mLayerInfoList.GetCount(); ++i) {
        const KLayerInfo* layer = other.mLayerInfoList.GetAt(i);
        // Null entries are dropped, so the copied list can be shorter than the source's.
        if (!layer)
            continue;
        KLayerInfo* copy = ZelSdkAllocObject<KLayerInfo>(*layer);
        // Out of memory the copy holds the layers it could take.
        if (!copy || mLayerInfoList.Add(copy) < 0) {
            // A record that Add could not take is in no list, so DeleteLayers would never reach
            // it.
            ZelSdkFreeObject(copy);
            break;
        }
    }
    mCurrentLayer = other.mCurrentLayer;
}

} // namespace zelsdk_2012_0
