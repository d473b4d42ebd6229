#ifndef ZEL_FORMATS_COLLADA_ZELCOLLADAELEMENT_H
#define ZEL_FORMATS_COLLADA_ZELCOLLADAELEMENT_H
// Internal: not part of the interface.

#include "core/kstring.h"

#include <libxml/tree.h>

namespace zelsdk_2012_0 {

class KZelSystemUnit;

namespace ZEL_COLLADA {

/// One Collada element while it is read or written: its id and the unit of its own "asset",
/// each looked up once, on demand.
class ElementBase
{
public:
    ElementBase() = default;
    virtual ~ElementBase();
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;

    /// The "id" attribute, empty when missing; never null.
    KString* GetID();
    /// The unit of "asset"/"unit", or null without one (asked again at the next call).
    KZelSystemUnit* GetUnit();

    xmlNode* mElement = nullptr; ///< not owned
    KString* mID = nullptr;
    KZelSystemUnit* mUnit = nullptr;
};

/// The unit of a "unit" element: "meter" (1 when missing, 0 when not a number) times 100
/// centimetres. A null element gives one metre.
KZelSystemUnit& ReadUnit(KZelSystemUnit& unit, xmlNode* unitElement);

} // namespace ZEL_COLLADA
} // namespace zelsdk_2012_0

#endif
