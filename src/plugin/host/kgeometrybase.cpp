/*
 * Holds a geometry's control points, its layers of per-geometry data and its blend shapes, and
 * packs those shapes against a base. Layer elements are built through CreateIn, which hands them
 * to the container. A layer then merely points at them, so each new element still has to be set on
 * a layer to be found there. A shape starts expanded from Init. Compress cuts it down to the
 * entries that differ from the base, and Expand rebuilds it from the same base. Shapes and their
 * names sit in two parallel arrays that change together.
 */
#include "plugin/host/kgeometrybase.h"

#include <algorithm>
#include <cstring>

// Defined ahead of the class definition that reads it, since the statics of one source file are
// initialised in the order written.
int KLayerContainer::ClassId = kClassIdLayerContainer;
const KClassDefinition KLayerContainer::ClassDefinition(KLayerContainer::ClassId, "KLayerContainer",
                                                        &KObject::ClassDefinition, nullptr, sizeof(KLayerContainer));
int KGeometryBase::ClassId = kClassIdGeometryBase;
const KClassDefinition KGeometryBase::ClassDefinition(KGeometryBase::ClassId, "KGeometryBase",
                                                      &KLayerContainer::ClassDefinition, nullptr,
                                                      sizeof(KGeometryBase));

namespace {

// Guards the slot arithmetic of the texture and UV arrays: both ends count, so channel 14 lands in
// slot 0 and channel 30 in slot 16.
bool IsChannel(int channel)
{
    return channel >= KLayerElement::kFirstChannel && channel <= KLayerElement::kLastChannel;
}

// Compares bytes, not values: all four floats count, 0.0 and -0.0 differ, and a NaN matches the
// same bit pattern.
bool SameRecord(const KLayerFloat4& a, const KLayerFloat4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

KLayerElementNormal* KLayerElementNormal::Create(KLayerContainer* c, const char* n)
{
    return CreateIn<KLayerElementNormal>(c, n);
}
KLayerElementVertexColor* KLayerElementVertexColor::Create(KLayerContainer* c, const char* n)
{
    return CreateIn<KLayerElementVertexColor>(c, n);
}
KLayerElementMaterial* KLayerElementMaterial::Create(KLayerContainer* c, const char* n)
{
    return CreateIn<KLayerElementMaterial>(c, n);
}
KLayerElementSmoothing* KLayerElementSmoothing::Create(KLayerContainer* c, const char* n)
{
    return CreateIn<KLayerElementSmoothing>(c, n);
}
KLayerElementVisibility* KLayerElementVisibility::Create(KLayerContainer* c, const char* n)
{
    return CreateIn<KLayerElementVisibility>(c, n);
}
KLayerElementPolygonGroup* KLayerElementPolygonGroup::Create(KLayerContainer* c, const char* n)
{
    return CreateIn<KLayerElementPolygonGroup>(c, n);
}
KLayerElementUV* KLayerElementUV::Create(KLayerContainer* c, const char* n) { return CreateIn<KLayerElementUV>(c, n); }
KLayerElementTexture* KLayerElementTexture::Create(KLayerContainer* c, const char* n)
{
    KLayerElementTexture* element = CreateIn<KLayerElementTexture>(c, n);
    // Elements start as direct, so the texture kind is switched here; the check covers the null
    // that comes back without a container.
    if (element)
        element->SetReferenceMode(eIndexToDirect);
    return element;
}

KLayerElementTexture* KLayer::GetTextures(int channel) const
{
    return IsChannel(channel) ? mTextures[channel - KLayerElement::kFirstChannel] : nullptr;
}

void KLayer::SetTextures(int channel, KLayerElementTexture* element)
{
    if (IsChannel(channel))
        mTextures[channel - KLayerElement::kFirstChannel] = element;
}

KLayerElementUV* KLayer::GetUVs(int channel) const
{
    return IsChannel(channel) ? mUVs[channel - KLayerElement::kFirstChannel] : nullptr;
}

// Takes the element first and the channel second, the reverse of SetTextures. A channel out of
// range is dropped silently.
void KLayer::SetUVs(KLayerElementUV* element, int channel)
{
    if (IsChannel(channel))
        mUVs[channel - KLayerElement::kFirstChannel] = element;
}

int KLayerContainer::CreateLayer()
{
    // Each layer is allocated on its own, so KLayer pointers already handed out stay valid when
    // the list grows.
    mLayers.push_back(std::make_unique<KLayer>());
    return GetLayerCount() - 1;
}

KLayer* KLayerContainer::GetLayer(int index) const
{
    return index >= 0 && index < GetLayerCount() ? mLayers[static_cast<size_t>(index)].get() : nullptr;
}

// Elements are not removed one by one: each lives as long as the container, even when no layer
// points at it any more.
KLayerElement* KLayerContainer::Adopt(std::unique_ptr<KLayerElement> element)
{
    mElements.push_back(std::move(element));
    return mElements.back().get();
}

// May be called again on a used shape: it drops earlier contents and any compressed state. The
// fourth component starts at 0 too, unlike the 1 that InitControlPoints gives. The last parameter
// is ignored.
void KShape::Init(int count, bool withNormals, bool)
{
    mCount = std::max(count, 0);
    mHasNormals = withNormals;
    mCompressed = false;
    mIndices.clear();
    mPoints.assign(static_cast<size_t>(mCount), KLayerFloat4{});
    mNormals.assign(withNormals ? static_cast<size_t>(mCount) : 0, KLayerFloat4{});
}

KLayerFloat4* KShape::GetControlPoints() { return mCompressed || mPoints.empty() ? nullptr : mPoints.data(); }

KLayerFloat4* KShape::GetNormals() { return mCompressed || mNormals.empty() ? nullptr : mNormals.data(); }

// Entry i of the shape is compared with entry i of the base. With four points of which only point
// 2 differs, mIndices becomes {2} and one point is stored, while mCount stays 4 so that Expand
// knows the full size.
void KShape::Compress(KShape* shape, const KLayerFloat4* points, const KLayerFloat4* normals, int count)
{
    if (!shape || shape->mCompressed)
        return;
    // A base shorter than the shape keeps the shape's own points beyond it.
    std::vector<KLayerFloat4> keptPoints;
    std::vector<KLayerFloat4> keptNormals;
    std::vector<int> indices;
    for (int i = 0; i < shape->mCount; ++i) {
        const size_t at = static_cast<size_t>(i);
        const bool inBase = points && i < count;
        bool same = inBase && SameRecord(shape->mPoints[at], points[i]);
        // A point that matches is still kept when its normal differs, because one index serves
        // both arrays. Without base normals, a shape that has normals keeps every entry.
        if (same && shape->mHasNormals)
            same = normals && SameRecord(shape->mNormals[at], normals[i]);
        if (same)
            continue;
        indices.push_back(i);
        keptPoints.push_back(shape->mPoints[at]);
        if (shape->mHasNormals)
            keptNormals.push_back(shape->mNormals[at]);
    }
    // Replaced only after the loop, which still reads the full arrays.
    shape->mIndices = std::move(indices);
    shape->mPoints = std::move(keptPoints);
    shape->mNormals = std::move(keptNormals);
    shape->mCompressed = true;
}

// Needs the base that Compress was given: entries left out then are taken from it now, so a
// changed base changes the shape.
void KShape::Expand(KShape* shape, const KLayerFloat4* points, const KLayerFloat4* normals, int count)
{
    if (!shape || !shape->mCompressed)
        return;
    const size_t size = static_cast<size_t>(shape->mCount);
    std::vector<KLayerFloat4> allPoints(size, KLayerFloat4{});
    std::vector<KLayerFloat4> allNormals(shape->mHasNormals ? size : 0, KLayerFloat4{});
    // Entries beyond a shorter base stay zero here; Compress stored them all, so the next loop
    // fills them in.
    for (int i = 0; i < shape->mCount && i < count; ++i) {
        if (points)
            allPoints[static_cast<size_t>(i)] = points[i];
        if (shape->mHasNormals && normals)
            allNormals[static_cast<size_t>(i)] = normals[i];
    }
    // Runs after the base copy so that stored entries win: with mIndices {2}, stored point 0
    // overwrites entry 2.
    for (size_t k = 0; k < shape->mIndices.size(); ++k) {
        const size_t at = static_cast<size_t>(shape->mIndices[k]);
        allPoints[at] = shape->mPoints[k];
        if (shape->mHasNormals)
            allNormals[at] = shape->mNormals[k];
    }
    shape->mIndices.clear();
    shape->mPoints = std::move(allPoints);
    shape->mNormals = std::move(allNormals);
    shape->mCompressed = false;
}

void KGeometryBase::InitControlPoints(int count)
{
    mPoints.assign(static_cast<size_t>(std::max(count, 0)), KLayerFloat4{{0.0f, 0.0f, 0.0f, 1.0f}});
}

// The pointer goes straight into the element's array, so resizing that array invalidates it. The
// test for empty matters when there are no control points, as the size comparison then lets an
// empty array through.
KLayerFloat4* KGeometryBase::GetNormals() const
{
    KLayer* layer = GetLayer(0);
    KLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    if (!normals || normals->GetReferenceMode() != KLayerElement::eDirect ||
        normals->GetDirectArray().size() < mPoints.size() || normals->GetDirectArray().empty())
        return nullptr;
    return normals->GetDirectArray().data();
}

int KGeometryBase::AddShape(KShape* shape, const char* name)
{
    if (!shape)
        return -1;
    // From here the geometry deletes the shape, so the caller must not.
    mShapes.emplace_back(shape);
    mShapeNames.emplace_back(name);
    return GetShapeCount() - 1;
}

KShape* KGeometryBase::GetShape(int index) const
{
    return index >= 0 && index < GetShapeCount() ? mShapes[static_cast<size_t>(index)].get() : nullptr;
}

// Gives the name passed to AddShape, which is separate from the shape's own name, and an empty
// string, not null, outside the range.
const char* KGeometryBase::GetShapeName(int index) const
{
    return index >= 0 && index < GetShapeCount() ? mShapeNames[static_cast<size_t>(index)].Buffer() : "";
}

// Shrinking deletes the shapes cut off, so pointers to them from GetShape dangle.
void KGeometryBase::SetShapeCount(int count)
{
    const size_t size = static_cast<size_t>(std::max(count, 0));
    mShapes.resize(size);
    mShapeNames.resize(size);
    // Growing leaves null slots, filled here so that GetShape is not null within the range. Going
    // from 1 to 3 makes shapes 1 and 2, which have no points until their Init.
    for (auto& shape : mShapes) {
        if (!shape)
            shape = std::make_unique<KShape>();
    }
}
