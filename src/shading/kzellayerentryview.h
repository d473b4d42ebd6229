#ifndef ZEL_SHADING_KZELLAYERENTRYVIEW_H
#define ZEL_SHADING_KZELLAYERENTRYVIEW_H

#include "geometry/kzellayerelement.h"
#include "shading/kzelentryview.h"

namespace zelsdk_2012_0 {

class KZelLayerContainer;

/// "ZelLayerEntry": one layer element of a geometry, as the text "layer,type,uv" (the UV
/// flag 1 or 0) on its side of the entry.
class KZelLayerEntryView : public KZelEntryView
{
public:
    static const char* sEntryType;
    /// ",".
    static const char* sDelimiter;

    KZelLayerEntryView(KZelBindingTableEntry* entry, bool asSource = true, bool create = false)
        : KZelEntryView(entry, asSource, false)
    {
        Stamp(create);
    }
    ~KZelLayerEntryView() override;
    const char* EntryType() const override { return sEntryType; }

    /// Nothing unless the view is valid.
    void SetLayerElement(int layerIndex, KZelLayerElement::ELayerElementType type, bool isUV);
    /// The outputs stay as they are unless the view is valid and its text holds exactly three
    /// non-empty tokens and a known element type. A token that is not a number reads as 0.
    void GetLayerElement(int& layerIndex, KZelLayerElement::ELayerElementType& type, bool& isUV) const;
    /// The element of the container's layer the text names; null when the view is not valid,
    /// the container is null or the layer index is out of range.
    KZelLayerElement* GetLayerElement(KZelLayerContainer* container) const;
};

} // namespace zelsdk_2012_0

#endif
