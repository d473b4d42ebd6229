/*
 * Answers names, labels, values, limits and searches for one property by passing them to its
 * handle and adding what the handle alone does not know: the owning object. The owner comes from
 * the page's data pointer. Value reads and writes ask it first through PropertyNotify, and a
 * refusal ends the call before the handle is reached. With no owner, the handle is used directly.
 */
#include "object/kzelproperty.h"

#include "object/kzeldatatype.h"
#include "object/kzelobject.h"

#include <vector>

namespace zelsdk_2012_0 {

const char* KZelProperty::sHierarchicalSeparator = "|";

KZelObject* KZelProperty::GetZelObject() const
{
    // The cast checks nothing: the page data must be a KZelObject or null.
    return static_cast<KZelObject*>(mPropertyHandle.GetPageDataPtr());
}

const char* KZelProperty::GetCStrName() const
{
    if (IsRoot()) {
        // A root without an owner falls through to the name its handle holds.
        if (const KZelObject* owner = GetZelObject())
            return owner->GetName();
    }
    return mPropertyHandle.GetName();
}

KString KZelProperty::GetHierarchicalName() const
{
    // Gathered upwards and joined downwards: a tree may be deeper than the call stack.
    std::vector<KZelProperty> path{*this};
    // The root is left out unless it is the starting property. For B under A under the root, path
    // holds B, A and the result is "A|B".
    for (KZelProperty parent = GetParent(); parent.IsValid() && !parent.IsRoot(); parent = parent.GetParent())
        path.push_back(parent);
    KString name = path.back().GetName();
    for (auto level = path.rbegin() + 1; level != path.rend(); ++level) {
        name += sHierarchicalSeparator;
        name += level->GetCStrName();
    }
    return name;
}

KString KZelProperty::GetLabel(bool returnNameIfEmpty) const
{
    const char* label = mPropertyHandle.GetLabel();
    if (returnNameIfEmpty && (!label || !*label))
        return GetName();
    return KString(label);
}

KZelDataType KZelProperty::GetPropertyDataType() const { return KZelDataType(mPropertyHandle.GetTypeInfo()); }

bool KZelProperty::Set(const void* value, EZelType type, bool checkValueEquality)
{
    if (!IsValid())
        return false;
    KZelObject* owner = GetZelObject();
    if (owner && !owner->PropertyNotify(KZelObject::eZelPropertyNotifyPreSet, this))
        return false;
    const bool result = mPropertyHandle.Set(value, type, checkValueEquality);
    // Sent even when the write failed, but not after a refused pre-set.
    if (owner)
        owner->PropertyNotify(KZelObject::eZelPropertyNotifySet, this);
    return result;
}

bool KZelProperty::Get(void* value, EZelType type) const
{
    if (!IsValid())
        return false;
    KZelObject* owner = GetZelObject();
    // The owner is told of reads of its own properties; it does not change them.
    if (owner && !owner->PropertyNotify(KZelObject::eZelPropertyNotifyPreGet, const_cast<KZelProperty*>(this)))
        return false;
    return mPropertyHandle.Get(value, type);
}

double KZelProperty::GetMinLimit() const
{
    double minimum = 0.0;
    // 0 can also be a real limit; HasMinLimit tells the two apart.
    return mPropertyHandle.GetMin(&minimum, eZelTypeDouble) ? minimum : 0.0;
}

double KZelProperty::GetMaxLimit() const
{
    double maximum = 0.0;
    return mPropertyHandle.GetMax(&maximum, eZelTypeDouble) ? maximum : 0.0;
}

KZelProperty KZelProperty::Find(const char* name, bool caseSensitive) const
{
    return mPropertyHandle.Find(name, caseSensitive);
}

KZelProperty KZelProperty::Find(const char* name, const KZelDataType& type, bool caseSensitive) const
{
    return mPropertyHandle.Find(name, type.GetTypeInfoHandle(), caseSensitive);
}

KZelProperty KZelProperty::FindHierarchical(const char* path, bool caseSensitive) const
{
    // A name from GetHierarchicalName begins below the root, so look it up from the root property.
    return mPropertyHandle.Find(path, sHierarchicalSeparator, caseSensitive);
}

KZelProperty KZelProperty::FindHierarchical(const char* path, const KZelDataType& type, bool caseSensitive) const
{
    return mPropertyHandle.Find(path, sHierarchicalSeparator, type.GetTypeInfoHandle(), caseSensitive);
}

} // namespace zelsdk_2012_0
