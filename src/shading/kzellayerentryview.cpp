/*
 * Keeps the address of one layer element as a short text on one side of a binding table entry, and
 * turns that text back into the element. SetLayerElement writes the text; the overload with three
 * outputs parses it, and the overload with a container uses that result to pick the layer and then
 * the element. Numbers are read leniently but held inside int, and the element type is
 * range-checked before the cast.
 */
#include "shading/kzellayerentryview.h"

#include "geometry/kzellayer.h"
#include "geometry/kzellayercontainer.h"

#include <climits>
#include <cstdlib>

namespace zelsdk_2012_0 {

const char* KZelLayerEntryView::sEntryType = "ZelLayerEntry";
const char* KZelLayerEntryView::sDelimiter = ",";

namespace {

// The leading decimal number, as atoi reads it, but held inside int: atoi's overflow is
// undefined, and the text comes from files.
int ReadInt(const KString& token)
{
    // strtol itself stops at the limits of long; where long is wider than int, the tests below do
    // the rest, so "3000000000" gives INT_MAX.
    const long value = std::strtol(token.Buffer(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

KZelLayerEntryView::~KZelLayerEntryView() = default;

void KZelLayerEntryView::SetLayerElement(int layerIndex, KZelLayerElement::ELayerElementType type, bool isUV)
{
    if (!IsValid())
        return;
    KString text;
    text += layerIndex;
    text += sDelimiter;
    text += static_cast<int>(type);
    text += sDelimiter;
    text += isUV ? "1" : "0";
    WriteSide(text.Buffer());
}

void KZelLayerEntryView::GetLayerElement(int& layerIndex, KZelLayerElement::ELayerElementType& type,
                                         bool& isUV) const
{
    if (!IsValid())
        return;
    const KString text(ReadSide());
    if (text.GetTokenCount(sDelimiter) != 3)
        return;
    // The type is checked before any output is written, so refused text cannot leave the three
    // outputs half changed.
    const int kind = ReadInt(text.GetToken(1, sDelimiter));
    // Only the element types that exist can be held in the enumeration.
    if (kind < KZelLayerElement::eUndefined || kind > KZelLayerElement::eVectorDisplacementTextures)
        return;
    layerIndex = ReadInt(text.GetToken(0, sDelimiter));
    type = static_cast<KZelLayerElement::ELayerElementType>(kind);
    isUV = ReadInt(text.GetToken(2, sDelimiter)) != 0;
}

KZelLayerElement* KZelLayerEntryView::GetLayerElement(KZelLayerContainer* container) const
{
    if (!IsValid() || !container)
        return nullptr;
    int layerIndex = 0;
    KZelLayerElement::ELayerElementType type = KZelLayerElement::eUndefined;
    bool isUV = false;
    GetLayerElement(layerIndex, type, isUV);
    KZelLayer* layer = container->GetLayer(layerIndex);
    return layer ? layer->GetLayerElementOfType(type, isUV) : nullptr;
}

} // namespace zelsdk_2012_0
