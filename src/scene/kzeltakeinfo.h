#ifndef ZEL_SCENE_KZELTAKEINFO_H
#define ZEL_SCENE_KZELTAKEINFO_H

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "core/ktime.h"

namespace zelsdk_2012_0 {

class KZelThumbnail;

/// One animation layer of a take: its name and id.
struct KLayerInfo
{
    KString mName;
    int mId = 0;
};

/// The description of one take, matched to the animation stack of the same name.
class KZelTakeInfo
{
public:
    KZelTakeInfo() = default;
    /// Every field, the layers as new records.
    KZelTakeInfo(const KZelTakeInfo& other);
    KZelTakeInfo& operator=(const KZelTakeInfo& other);
    virtual ~KZelTakeInfo();

    /// This take's layers become new records with other's names and ids, in order, and the
    /// current layer other's.
    void CopyLayers(const KZelTakeInfo& other);

    /// Not owned; copies share it.
    KZelThumbnail* GetTakeThumbnail() const { return mTakeThumbnail; }
    void SetTakeThumbnail(KZelThumbnail* thumbnail) { mTakeThumbnail = thumbnail; }

    /// The take's name, which is its animation stack's.
    KString mName;
    /// The name the take's data is looked up by on import.
    KString mImportName;
    /// Free text.
    KString mDescription;
    /// Writers skip takes that are not selected.
    bool mSelect = true;
    KTimeSpan mLocalTimeSpan;
    KTimeSpan mReferenceTimeSpan;
    /// The shift of the take's curves on import.
    KTime mImportOffset;
    /// 1: shifted by the offset itself; otherwise by the offset minus the start of the
    /// animation, so that it starts at the offset.
    int mImportOffsetType = 1;
    /// Owned records.
    KArrayTemplate<KLayerInfo*> mLayerInfoList;
    /// The id of the current layer; -1 for none.
    int mCurrentLayer = -1;

private:
    void DeleteLayers();
    void CopyFields(const KZelTakeInfo& other);

    KZelThumbnail* mTakeThumbnail = nullptr;
};

} // namespace zelsdk_2012_0

#endif
