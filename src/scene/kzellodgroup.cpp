/*
 * Keeps two independent lists, thresholds and display levels, as numbered child properties of two
 * compounds. Both lists run through the same Levels helper, which finds a level by its name and
 * differs between them just in data type and value type. The helper caches the number of children;
 * adding and changing recount first, while reading relies on the cached number. The compounds come
 * from ConstructProperties, so adds, sets and gets fail until it has run.
 */
#include "scene/kzellodgroup.h"

#include "object/kzeldatatype.h"

#include <cstdio>

namespace zelsdk_2012_0 {

namespace {

// The buffer holds any int: five letters, at most eleven characters of number and the terminator.
// Index 0 gives "Level0".
KString LevelName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "Level%d", index);
    return KString(name);
}

} // namespace

bool KZelLodGroup::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelLodGroup, KZelNodeAttribute>::ConstructProperties(forceSet);
    MinMaxDistance.InitWithDefault(this, "MinMaxDistance", DTBool, false, forceSet);
    MinDistance.InitWithDefault(this, "MinDistance", DTDouble, -100.0, forceSet);
    MaxDistance.InitWithDefault(this, "MaxDistance", DTDouble, 100.0, forceSet);
    WorldSpace.InitWithDefault(this, "WorldSpace", DTBool, false, forceSet);
    mThresholds.mCompound = KZelProperty::Create(this, DTCompound, "Thresholds", "", true);
    mDisplayLevels.mCompound = KZelProperty::Create(this, DTCompound, "DisplayLevels", "", true);
    return true;
}

// Zero doubles as "not counted yet", so an empty list is walked again on each call, while any
// other count is returned from the cache.
int KZelLodGroup::Levels::Count() const
{
    if (mCount == 0)
        Recount();
    return mCount;
}

void KZelLodGroup::Levels::Recount() const
{
    int32_t count = 0;
    for (KZelProperty child = mCompound.GetChild(); child.IsValid(); child = child.GetSibling())
        ++count;
    mCount = count;
}

// Looks the level up by name and creates it if allowed; the count rises just when a child was
// really made. The value type must match what the value pointer refers to.
bool KZelLodGroup::Levels::Write(int index, const KZelDataType& type, const void* value, EZelType valueType,
                                 bool create)
{
    const KString name = LevelName(index);
    KZelProperty level = mCompound.Find(name);
    if (!level.IsValid() && create) {
        level = KZelProperty::Create(mCompound, type, name, "", true);
        if (level.IsValid())
            ++mCount;
    }
    if (!level.IsValid())
        return false;
    // A value equal to the one inherited is not written again, and that is no failure.
    level.Set(value, valueType, true);
    return true;
}

bool KZelLodGroup::Levels::Add(const KZelDataType& type, const void* value, EZelType valueType)
{
    if (!mCompound.IsValid())
        return false;
    // The fresh count is the next free index when levels are numbered without gaps: with "Level0"
    // and "Level1" present it is 2, so "Level2" is written and the count becomes 3.
    Recount();
    return Write(mCount, type, value, valueType, true);
}

bool KZelLodGroup::Levels::Change(int index, const void* value, EZelType valueType)
{
    if (!mCompound.IsValid())
        return false;
    Recount();
    // The data type matters just for creation, which is switched off here, so DTNone serves as a
    // filler.
    return index >= 0 && index < mCount && Write(index, DTNone, value, valueType, false);
}

// The count is not refreshed here. While it is still 0, index 0 reaches the look-up but index 1 is
// refused, until asking for the number of levels, an add or a set has counted the children.
bool KZelLodGroup::Levels::Read(int index, void* value, EZelType valueType) const
{
    // The bound is the count as it stands: the look-up decides for an index equal to it.
    if (index < 0 || index > mCount || !mCompound.IsValid())
        return false;
    const KZelProperty level = mCompound.Find(LevelName(index));
    return level.IsValid() && level.Get(value, valueType);
}

int KZelLodGroup::GetNumThresholds() const { return mThresholds.Count(); }
int KZelLodGroup::GetNumDisplayLevels() const { return mDisplayLevels.Count(); }

bool KZelLodGroup::AddThreshold(zelDistance distance)
{
    return mThresholds.Add(DTDistance, &distance, eZelTypeDistance);
}

bool KZelLodGroup::SetThreshold(int index, zelDistance distance)
{
    return mThresholds.Change(index, &distance, eZelTypeDistance);
}

bool KZelLodGroup::GetThreshold(int index, zelDistance& distance) const
{
    // Read into a local first, so the caller's distance stays unchanged on failure.
    zelDistance value;
    if (!mThresholds.Read(index, &value, eZelTypeDistance))
        return false;
    distance = value;
    return true;
}

bool KZelLodGroup::AddDisplayLevel(EDisplayLevel level)
{
    // The value is handed over by address as eZelTypeInt, so it has to be an actual int.
    const int value = level;
    return mDisplayLevels.Add(DTEnum, &value, eZelTypeInt);
}

bool KZelLodGroup::SetDisplayLevel(int index, EDisplayLevel level)
{
    const int value = level;
    return mDisplayLevels.Change(index, &value, eZelTypeInt);
}

// The stored integer is cast without a range check, and the caller's level is left alone on
// failure.
bool KZelLodGroup::GetDisplayLevel(int index, EDisplayLevel& level) const
{
    int value = 0;
    if (!mDisplayLevels.Read(index, &value, eZelTypeInt))
        return false;
    level = static_cast<EDisplayLevel>(value);
    return true;
}

KStringList KZelLodGroup::GetTypeFlags() const
{
    KStringList flags;
    flags.Add("LodGroup");
    return flags;
}

} // namespace zelsdk_2012_0
