/*
 * Reads an element's id and its own unit on first request and owns both objects until the
 * destructor frees them, so the returned pointers must not outlive the element.
 */
#include "formats/collada/zelcolladaelement.h"

#include "core/kzelmemoryallocator.h"
#include "formats/collada/zelcolladautils.h"
#include "scene/kzelsystemunit.h"

namespace zelsdk_2012_0 {
namespace ZEL_COLLADA {

namespace {

double MeterOf(xmlNode* unitElement)
{
    // Stays 1 when the element or the attribute is missing; "0.0254" makes the callers build a
    // unit of 2.54 centimetres.
    double meter = 1.0;
    GetAttribute(unitElement, "meter", &meter);
    return meter;
}

} // namespace

ElementBase::~ElementBase()
{
    ZelSdkFreeObject(mID);
    ZelSdkFreeObject(mUnit);
}

KString* ElementBase::GetID()
{
    if (!mID) {
        mID = ZelSdkAllocObject<KString>(GetAttributeText(mElement, "id"));
        // Without memory the id is still answered, from a copy that lives as long as the thread.
        if (!mID) {
            // One string serves the whole thread: the next fallback, even for another element,
            // overwrites the text behind this pointer.
            thread_local KString fallback;
            fallback = GetAttributeText(mElement, "id");
            return &fallback;
        }
    }
    return mID;
}

KZelSystemUnit* ElementBase::GetUnit()
{
    if (mUnit)
        return mUnit;
    xmlNode* unit = FindChildElement(FindChildElement(mElement, "asset"), "unit");
    if (unit)
        mUnit = ZelSdkAllocObject<KZelSystemUnit>(MeterOf(unit) * 100.0, 1.0);
    return mUnit;
}

KZelSystemUnit& ReadUnit(KZelSystemUnit& unit, xmlNode* unitElement)
{
    unit = KZelSystemUnit(MeterOf(unitElement) * 100.0, 1.0);
    return unit;
}

} // namespace ZEL_COLLADA
} // namespace zelsdk_2012_0
