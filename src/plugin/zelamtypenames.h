#ifndef ZEL_PLUGIN_ZELAMTYPENAMES_H
#define ZEL_PLUGIN_ZELAMTYPENAMES_H
// Internal: not part of the interface.

class KString;
namespace zelsdk_2012_0 {
class KZelObject;
} // namespace zelsdk_2012_0

/// The storable type and sub-type the host would give an object of the SDK object's kind:
/// from the node attribute or the class, else the file type names of its run-time class
/// ("Default" for an empty sub-type, "TimelineX" for "Timeline").
void ZelAM_GetStorableTypeNames(const zelsdk_2012_0::KZelObject* sdkObject, KString& type, KString& subType);

#endif
