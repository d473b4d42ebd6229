/*
 * Keeps a list of blend mode and alpha records in step with the texture sources of the object, so
 * that record i describes source i. Connection events drive it: a finished connection adds or
 * resets the last record, and a coming disconnection removes the record of that texture. The
 * setters and getters reach existing records and never grow the list, while records loaded by
 * SetFileLayers wait for their textures to be connected.
 */
#include "geometry/kzellayeredtexture.h"

namespace zelsdk_2012_0 {

int KZelLayeredTexture::InputTextureCount() const { return GetSrcObjectCount(KZelTexture::ClassId); }

bool KZelLayeredTexture::ConnecNotify(const KZelConnectEvent& event)
{
    const bool result = KZelObjectClass<KZelLayeredTexture, KZelTexture>::ConnecNotify(event);
    const KZelProperty* src = event.GetSrc();
    const KZelProperty* dst = event.GetDst();
    // Only textures connected to the root are inputs: a connection to another property of
    // the layered texture leaves the list alone.
    if (event.GetDirection() != eZelDirectionSrc || !src || !dst || *dst != GetRootProperty())
        return result;
    KZelObject* owner = src->GetZelObject();
    KZelTexture* texture = KZelCheckedCast<KZelTexture>(owner);
    if (!texture || texture == this || *src != owner->GetRootProperty())
        return result;

    // The event comes after the connection, so count includes the new texture and its record is
    // count - 1. With two file layers, the first connection gives index 0 and keeps the file's
    // record; the third gives index 2, adds a record and sets it to Normal with alpha 1.
    if (event.GetType() == eZelConnectAfter) {
        const int count = InputTextureCount();
        if (mInputData.GetCount() < count)
            mInputData.Add(InputRecord{KZelLayerElementTexture::eTranslucent, 0.0});
        // What a file said of the input stays.
        if (count - 1 >= mFileLayers && count - 1 < mInputData.GetCount())
            mInputData[count - 1] = InputRecord{KZelLayerElementTexture::eNormal, 1.0};
    } else if (event.GetType() == eZelDisconnectBefore) {
        // The texture is still among the sources here, so its position still matches its record.
        // The search stops after one removal. Taking out a file layer also lowers mFileLayers, or
        // the next new input would count as one from the file.
        for (int i = InputTextureCount() - 1; i >= 0; --i) {
            if (GetSrcObject(KZelTexture::ClassId, i) == texture) {
                if (RemoveInputData(i) && i < mFileLayers)
                    --mFileLayers;
                break;
            }
        }
    }
    return result;
}

bool KZelLayeredTexture::RemoveInputData(int index)
{
    if (index < 0 || index >= mInputData.GetCount())
        return false;
    mInputData.RemoveAt(index);
    return true;
}

void KZelLayeredTexture::SetFileLayers(const KArrayTemplate<InputRecord>& layers)
{
    mInputData = layers;
    mFileLayers = layers.GetCount();
}

bool KZelLayeredTexture::SetTextureBlendMode(int index, EBlendMode mode)
{
    if (index < 0 || index >= mInputData.GetCount() || mode < 0)
        return false;
    mInputData[index].mBlendMode = mode;
    return true;
}

bool KZelLayeredTexture::GetTextureBlendMode(int index, EBlendMode& mode) const
{
    if (index < 0 || index >= mInputData.GetCount())
        return false;
    mode = mInputData[index].mBlendMode;
    return true;
}

bool KZelLayeredTexture::SetTextureAlpha(int index, double alpha)
{
    if (index < 0 || index >= mInputData.GetCount() || !(alpha >= 0.0 && alpha <= 1.0))
        return false;
    mInputData[index].mAlpha = alpha;
    return true;
}

bool KZelLayeredTexture::GetTextureAlpha(int index, double& alpha) const
{
    if (index < 0 || index >= mInputData.GetCount())
        return false;
    alpha = mInputData[index].mAlpha;
    return true;
}

bool KZelLayeredTexture::operator==(const KZelLayeredTexture& other) const
{
    const int count = InputTextureCount();
    if (count != other.InputTextureCount())
        return false;
    // A source without a record on either side makes the textures unequal.
    for (int i = 0; i < count; ++i) {
        if (GetSrcObject(KZelTexture::ClassId, i) != other.GetSrcObject(KZelTexture::ClassId, i) ||
            i >= mInputData.GetCount() || i >= other.mInputData.GetCount() ||
            mInputData[i].mBlendMode != other.mInputData[i].mBlendMode)
            return false;
    }
    return KZelTexture::operator==(other);
}

} // namespace zelsdk_2012_0
