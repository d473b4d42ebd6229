#ifndef ZEL_SCENE_KZELLODGROUP_H
#define ZEL_SCENE_KZELLODGROUP_H

#include "core/kstringlist.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"
#include "object/zeltypes.h"
#include "scene/kzelnodeattribute.h"

#include <cstdint>

namespace zelsdk_2012_0 {

/// The attribute of a node whose children are levels of detail of one model. Thresholds and
/// display levels are children "Level0", "Level1"... of the compounds "Thresholds" and
/// "DisplayLevels", so that the generic property machinery stores, reads and copies them;
/// the group brings its counts up to date before each add or set.
class KZelLodGroup : public KZelObjectClass<KZelLodGroup, KZelNodeAttribute>
{
public:
    /// Stored and returned as given.
    enum EDisplayLevel : int
    {
    };

    EAttributeType GetAttributeType() const override { return eAttributeLodGroup; }

    /// Counted from the children while 0; never recounted after, never lower.
    int GetNumThresholds() const;
    /// Appends "Level" followed by the number of thresholds; false without "Thresholds".
    bool AddThreshold(zelDistance distance);
    /// Changes an existing threshold; false for an index outside the thresholds.
    bool SetThreshold(int index, zelDistance distance);
    /// False for a negative index, one past the count, or a missing level.
    bool GetThreshold(int index, zelDistance& distance) const;

    /// The same for display levels, independently of the thresholds.
    int GetNumDisplayLevels() const;
    bool AddDisplayLevel(EDisplayLevel level);
    bool SetDisplayLevel(int index, EDisplayLevel level);
    bool GetDisplayLevel(int index, EDisplayLevel& level) const;

    /// "LodGroup".
    KStringList GetTypeFlags() const override;

    KZelTypedProperty<bool> MinMaxDistance;
    KZelTypedProperty<double> MinDistance;
    KZelTypedProperty<double> MaxDistance;
    KZelTypedProperty<bool> WorldSpace;

protected:
    friend class KZelObjectClass<KZelLodGroup, KZelNodeAttribute>;
    KZelLodGroup(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelLodGroup, KZelNodeAttribute>(manager, name)
    {
    }

    bool ConstructProperties(bool forceSet) override;

private:
    /// One set of levels: a compound and the number of its children known to the group.
    struct Levels
    {
        KZelProperty mCompound;
        mutable int32_t mCount = 0;

        int Count() const;
        /// The count made equal to the children's, so that an add after a read or a copy
        /// appends.
        void Recount() const;
        bool Add(const KZelDataType& type, const void* value, EZelType valueType);
        bool Change(int index, const void* value, EZelType valueType);
        bool Write(int index, const KZelDataType& type, const void* value, EZelType valueType, bool create);
        bool Read(int index, void* value, EZelType valueType) const;
    };

    Levels mThresholds;
    Levels mDisplayLevels;
};

} // namespace zelsdk_2012_0

#endif
