/*
 * Implements the host's scene models: the transform hierarchy and its matrices, class definitions,
 * creators, selection and display queries, and the import of optical trajectories. Parents and
 * children are linked by raw pointers, which AddChild, Detach and the destructor keep in
 * agreement; look-at targets, geometries, clusters and the display set use handles. Selection
 * queries keep no list but scan the main scene on each call. An optical import first calls
 * ImportOpticalSegmentsInit, which empties the segments and indexes the marker children by name,
 * then ImportOpticalSegmentsMarker per trajectory, which relies on that index.
 */
#include "plugin/host/kmodel.h"

#include "math/kzelxmatrix.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kdeformer.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kproperty.h"

#include <algorithm>
#include <cstring>

namespace sdk = zelsdk_2012_0;

namespace {

// A role interface is answered by the model itself.
IObject* Self(KPlug* object) { return object; }

// Each entry pairs an interface id with the function that turns the object into that interface. A
// marker answers two ids, the other roles one each.
const KInterfaceEntry kMarkerInterfaces[] = {{kInterfaceMarker, Self}, {kInterfaceMarkerModel, Self}};
const KInterfaceEntry kRootInterfaces[] = {{kInterfaceSkeletonRoot, Self}};
const KInterfaceEntry kLimbInterfaces[] = {{kInterfaceLimb, Self}};
const KInterfaceEntry kLimbNodeInterfaces[] = {{kInterfaceLimbNode, Self}};
const KInterfaceEntry kCameraInterfaces[] = {{kInterfaceCamera, Self}};
const KInterfaceEntry kLightInterfaces[] = {{kInterfaceLight, Self}};
const KInterfaceEntry kOpticalInterfaces[] = {{kInterfaceOpticalModel, Self}};

// The array is taken by reference so that N is deduced: kMarkerInterfaces gives 2, and a new entry
// needs no change where the class definition uses the table.
template <size_t N>
constexpr int Count(const KInterfaceEntry (&)[N])
{
    return static_cast<int>(N);
}

sdk::KZelXMatrix Translation(const double v[3])
{
    sdk::KZelXMatrix m;
    m.SetT(sdk::KZelVector4(v[0], v[1], v[2]));
    return m;
}

// The cast passes the number through unchanged, so the host's ERotationOrder has to keep the SDK's
// numbering.
sdk::KZelXMatrix Rotation(const double v[3], ERotationOrder order)
{
    sdk::KZelXMatrix m;
    sdk::KZelXMatrix::V2M(m, sdk::KZelVector4(v[0], v[1], v[2]), static_cast<sdk::ERotationOrder>(order));
    return m;
}

sdk::KZelXMatrix Scaling(const double v[3])
{
    sdk::KZelXMatrix m;
    m.SetS(sdk::KZelVector4(v[0], v[1], v[2]));
    return m;
}

void ToHost(const sdk::KZelXMatrix& m, KgeAMatrix& out)
{
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            out.mData[row][column] = m.Get(row, column);
    }
}

sdk::KZelXMatrix FromHost(const KgeAMatrix& m)
{
    sdk::KZelXMatrix out;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            out.Double44()[row][column] = m.mData[row][column];
    }
    return out;
}

// Reads through a zeroed buffer of exactly three doubles, 24 bytes where a double has 8; the
// property must hold its value in that form.
void Read(const KProperty* property, double v[3])
{
    double raw[3] = {0, 0, 0};
    property->GetRawData(raw, sizeof raw);
    std::copy(raw, raw + 3, v);
}

} // namespace

// Statics of one source file are initialised from top to bottom, so each ClassId and interface
// table stays above the definition that reads it. Each definition names that of its C++ base class
// as its parent.
int KTransformNode::ClassId = kClassIdTransformNode;
const KClassDefinition KTransformNode::ClassDefinition(KTransformNode::ClassId, "KTransformNode",
                                                       &KObject::ClassDefinition, nullptr, sizeof(KTransformNode));
int KModel::ClassId = kClassIdModel;
const KClassDefinition KModel::ClassDefinition(KModel::ClassId, "KModel", &KTransformNode::ClassDefinition, nullptr,
                                               sizeof(KModel));
int KModelNull::ClassId = kClassIdModelNull;
const KClassDefinition KModelNull::ClassDefinition(KModelNull::ClassId, "KModelNull", &KModel::ClassDefinition, nullptr,
                                                   sizeof(KModelNull));
int KModelMarker::ClassId = kClassIdModelMarker;
const KClassDefinition KModelMarker::ClassDefinition(KModelMarker::ClassId, "KModelMarker", &KModel::ClassDefinition,
                                                     nullptr, sizeof(KModelMarker), kMarkerInterfaces,
                                                     Count(kMarkerInterfaces));
int KModelRoot::ClassId = kClassIdModelRoot;
const KClassDefinition KModelRoot::ClassDefinition(KModelRoot::ClassId, "KModelRoot", &KModel::ClassDefinition, nullptr,
                                                   sizeof(KModelRoot), kRootInterfaces, Count(kRootInterfaces));
int KLimb::ClassId = kClassIdLimb;
const KClassDefinition KLimb::ClassDefinition(KLimb::ClassId, "KLimb", &KModel::ClassDefinition, nullptr, sizeof(KLimb),
                                              kLimbInterfaces, Count(kLimbInterfaces));
int KLimbNode::ClassId = kClassIdLimbNode;
const KClassDefinition KLimbNode::ClassDefinition(KLimbNode::ClassId, "KLimbNode", &KModel::ClassDefinition, nullptr,
                                                  sizeof(KLimbNode), kLimbNodeInterfaces, Count(kLimbNodeInterfaces));
int KCamera::ClassId = kClassIdCamera;
const KClassDefinition KCamera::ClassDefinition(KCamera::ClassId, "KCamera", &KModel::ClassDefinition, nullptr,
                                                sizeof(KCamera), kCameraInterfaces, Count(kCameraInterfaces));
int KCameraSwitcher::ClassId = kClassIdCameraSwitcher;
const KClassDefinition KCameraSwitcher::ClassDefinition(KCameraSwitcher::ClassId, "KCameraSwitcher",
                                                        &KModel::ClassDefinition, nullptr, sizeof(KCameraSwitcher));
int KLight::ClassId = kClassIdLight;
const KClassDefinition KLight::ClassDefinition(KLight::ClassId, "KLight", &KModel::ClassDefinition, nullptr,
                                               sizeof(KLight), kLightInterfaces, Count(kLightInterfaces));
int KModelOptical::ClassId = kClassIdModelOptical;
const KClassDefinition KModelOptical::ClassDefinition(KModelOptical::ClassId, "KModelOptical", &KModel::ClassDefinition,
                                                      nullptr, sizeof(KModelOptical), kOpticalInterfaces,
                                                      Count(kOpticalInterfaces));
int KModelPath::ClassId = kClassIdModelPath;
const KClassDefinition KModelPath::ClassDefinition(KModelPath::ClassId, "KModelPath", &KModel::ClassDefinition, nullptr,
                                                   sizeof(KModelPath));
int KCameraStereo::ClassId = kClassIdCameraStereo;
const KClassDefinition KCameraStereo::ClassDefinition(KCameraStereo::ClassId, "KCameraStereo",
                                                      &KCamera::ClassDefinition, nullptr, sizeof(KCameraStereo));
int KGeometry::ClassId = kClassIdGeometry;
const KClassDefinition KGeometry::ClassDefinition(KGeometry::ClassId, "KGeometry", &KGeometryBase::ClassDefinition, nullptr,
                                                  sizeof(KGeometry));
int KModelPolymesh::ClassId = kClassIdModelPolymesh;
const KClassDefinition KModelPolymesh::ClassDefinition(KModelPolymesh::ClassId, "KModelPolymesh",
                                                       &KModel::ClassDefinition, nullptr, sizeof(KModelPolymesh));

// Both operands are converted and multiplied before result is written, so result may be the same
// object as a or b.
void KgeAMatrixMult(KgeAMatrix& result, const KgeAMatrix& a, const KgeAMatrix& b)
{
    ToHost(FromHost(a) * FromHost(b), result);
}

KTransformNode::KTransformNode(const char* name) : KObject(name)
{
    const uint32_t animatable = kPropertyAnimatable;
    mTranslation = PropertyCreate("Lcl Translation", KDataTypeLclTranslation::DataType, animatable, true);
    mRotation = PropertyCreate("Lcl Rotation", KDataTypeLclRotation::DataType, animatable, true);
    mScaling = PropertyCreate("Lcl Scaling", KDataTypeLclScaling::DataType, animatable, true);
    // Scaling is set to 1 on each axis because a factor of 0 would flatten the node and everything
    // below it.
    const double one[3] = {1, 1, 1};
    SetLclScaling(one);
}

// The children are orphaned, not deleted. Without the loop their mParent would point at a
// destroyed node, which their own Detach or a global matrix would then read.
KTransformNode::~KTransformNode()
{
    Detach();
    for (KTransformNode* child : mChildren)
        child->mParent = nullptr;
}

void KTransformNode::GetLclTranslation(double v[3]) const { Read(mTranslation, v); }
void KTransformNode::SetLclTranslation(const double v[3]) { mTranslation->SetRawData(v); }
void KTransformNode::GetLclRotation(double v[3]) const { Read(mRotation, v); }
void KTransformNode::SetLclRotation(const double v[3]) { mRotation->SetRawData(v); }
void KTransformNode::GetLclScaling(double v[3]) const { Read(mScaling, v); }
void KTransformNode::SetLclScaling(const double v[3]) { mScaling->SetRawData(v); }

void KTransformNode::GetVector(EVector which, double v[3]) const { std::copy(mVectors[which], mVectors[which] + 3, v); }
void KTransformNode::SetVector(EVector which, const double v[3]) { std::copy(v, v + 3, mVectors[which]); }

KTransformNode* KTransformNode::GetLookAt() const { return static_cast<KTransformNode*>(mLookAt.HKPlug()); }

void KTransformNode::SetLookAt(KTransformNode* target) { mLookAt = target ? target->GetPlugHdl() : HdlKPlug(); }

bool KTransformNode::AddChild(KTransformNode* child)
{
    if (!child)
        return false;
    // Walks from this node up to the root, so the node itself and each ancestor are refused. With
    // A the parent of B, B.AddChild(A) visits B, then A, and answers false; accepting it would
    // make a loop that this walk and the global matrix could not leave.
    for (const KTransformNode* node = this; node; node = node->mParent) {
        if (node == child)
            return false;
    }
    // Comes before mParent changes, because Detach searches the list of the old parent. A child
    // that is already in this node's list moves to its end.
    child->Detach();
    child->mParent = this;
    mChildren.push_back(child);
    return true;
}

KTransformNode* KTransformNode::GetChild(int index) const
{
    return index >= 0 && index < GetChildCount() ? mChildren[static_cast<size_t>(index)] : nullptr;
}

// A node with a parent stands exactly once in that parent's list; the erase depends on it, since
// find must not return end(). Later siblings move down one index, so a loop that detaches children
// by index must allow for that.
void KTransformNode::Detach()
{
    if (!mParent)
        return;
    auto& siblings = mParent->mChildren;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    mParent = nullptr;
}

void KTransformNode::GetTransformMatrix(KgeAMatrix& matrix, bool global) const
{
    double t[3];
    double r[3];
    double s[3];
    GetLclTranslation(t);
    GetLclRotation(r);
    GetLclScaling(s);
    const double* rotationPivot = mVectors[eRotationPivot];
    const double* scalingPivot = mVectors[eScalingPivot];
    // The negated pivots make the pivot the fixed point. With a scaling pivot of x = 1, a scale of
    // 2 and no offset, x = 3 becomes 2, then 4, then 5, while x = 1 stays at 1.
    const double minusRotationPivot[3] = {-rotationPivot[0], -rotationPivot[1], -rotationPivot[2]};
    const double minusScalingPivot[3] = {-scalingPivot[0], -scalingPivot[1], -scalingPivot[2]};
    // Points are row vectors: the rightmost factor of the formula is applied first.
    const sdk::KZelXMatrix local =
        Translation(t) * Translation(mVectors[eRotationOffset]) * Translation(rotationPivot) *
        Rotation(mVectors[ePreRotation], eEulerXYZ) * Rotation(r, mRotationOrder) *
        Rotation(mVectors[ePostRotation], eEulerXYZ).Inverse() * Translation(minusRotationPivot) *
        Translation(mVectors[eScalingOffset]) * Translation(scalingPivot) * Scaling(s) * Translation(minusScalingPivot);
    // A node without a parent has the same local and global matrix, and this is where the
    // recursion ends.
    if (!global || !mParent) {
        ToHost(local, matrix);
        return;
    }
    // The parent's global matrix is rebuilt up to the root on each call; nothing is cached, so
    // changes above show at once, at a cost that grows with depth. The parent is the left factor
    // so that it applies after the local transform.
    KgeAMatrix parent;
    mParent->GetTransformMatrix(parent, true);
    ToHost(FromHost(parent) * local, matrix);
}

// A geometry is destroyed only with the ownership flag set, so one that the scene holds or other
// meshes share must not be flagged. An empty handle leaves nothing to do.
KModelPolymesh::~KModelPolymesh()
{
    if (KGeometry* geometry = mOwnsGeometry ? GetGeometry() : nullptr)
        geometry->Destroy();
}

bool KModelPolymesh::ModelHasPointCacheDeformer() const { return ObjectGetCount(KDeformerPointCache::ClassId) > 0; }

// The clone refers to the same geometry object, not a copy, and its mOwnsGeometry stays false, so
// destroying the clone leaves the geometry alone.
KModelPolymesh* KModelPolymesh::Clone(const char* name) const
{
    auto* clone = new KModelPolymesh(name);
    clone->SetGeometry(GetGeometry());
    double v[3];
    GetLclTranslation(v);
    clone->SetLclTranslation(v);
    GetLclRotation(v);
    clone->SetLclRotation(v);
    GetLclScaling(v);
    clone->SetLclScaling(v);
    return clone;
}

void KModelPolymesh::CopyGeometry(const KModelPolymesh& from)
{
    const KGeometry* source = from.GetGeometry();
    // A source without geometry clears this mesh's geometry too instead of leaving the old one in
    // place.
    if (!source) {
        SetGeometry(nullptr);
        return;
    }
    auto* copy = new KGeometry(source->GetObjectFullName().Buffer());
    copy->SetShapeCount(source->GetShapeCount());
    KEntity_GetMain()->ObjectAdd(copy);
    SetGeometry(copy);
}

// The four marker creators differ only in the kind they pass, 0 to 3. Unnamed parameters, here and
// in the creators below, have no effect.
KModelMarker* KMarkerCreate(const char* name, bool) { return new KModelMarker(name, 0); }
KModelMarker* KOpticalMarkerCreate(const char* name) { return new KModelMarker(name, 1); }
KModelMarker* KFKEffectorCreate(const char* name) { return new KModelMarker(name, 2); }
KModelMarker* KIKEffectorCreate(const char* name) { return new KModelMarker(name, 3); }
KModelRoot* KModelRootCreate(const char* name, bool) { return new KModelRoot(name); }
KLimb* KLimbCreate(const char* name, double limbLength) { return new KLimb(name, limbLength); }
KLimbNode* KLimbNodeCreate(const char* name) { return new KLimbNode(name); }
KCamera* KCameraCreate(const char* name, bool, int, bool, bool) { return new KCamera(name); }
KCameraSwitcher* KCameraSwitcherCreate(const char* name) { return new KCameraSwitcher(name); }
KLight* KLightCreate(const char* name) { return new KLight(name); }
KModelOptical* KModelOpticalCreate(const char* name) { return new KModelOptical(name); }

namespace {

// Collects, in scene order, the main scene's models that keep accepts. The downcast relies on Get
// filtering by KModel's class id.
template <typename Keep>
KGenericObjectList MainModels(Keep keep)
{
    KGenericObjectList models;
    const KEntity* scene = KEntity_GetMain();
    for (int i = 0, count = scene->GetCount(KModel::ClassId); i < count; ++i) {
        auto* model = static_cast<KModel*>(scene->Get(i, KModel::ClassId));
        if (keep(*model))
            models.InternalAdd(model);
    }
    return models;
}

KGenericObjectList SelectedModels()
{
    return MainModels([](const KModel& model) { return model.IsSelected(); });
}

} // namespace

int KModel_GetSelectionCount() { return SelectedModels().GetCount(); }

// Each call scans the scene anew, so an index holds only while the scene and the selection stay
// unchanged, and looping over the selection costs one scan per step.
KModel* KModel_GetSelectedModel(int index) { return static_cast<KModel*>(SelectedModels()[index]); }

KModel* KModel_GetSelectedObject(int classId)
{
    const KGenericObjectList selected = SelectedModels();
    for (int i = 0; i < selected.GetCount(); ++i) {
        if (selected[i]->Is(classId))
            return static_cast<KModel*>(selected[i]);
    }
    return nullptr;
}

KGenericObjectList KModel_GetModelSet()
{
    return MainModels([](const KModel&) { return true; });
}

// The shown flag is set even for a model already in the set, but its handle is recorded once. A
// model added with shown false is hidden and still counts as handed over.
void KModelDisplaySet::Add(KModel* model, bool shown)
{
    if (!model)
        return;
    model->SetShown(shown);
    if (!Contains(model))
        mHandedOver.push_back(model->GetPlugHdl());
}

// The null test matters: the handle of a destroyed model yields null, which a null argument would
// otherwise match.
bool KModelDisplaySet::Contains(const KModel* model) const
{
    return model && std::any_of(mHandedOver.begin(), mHandedOver.end(),
                                [model](const HdlKPlug& held) { return held.HKPlug() == model; });
}

// Counts from the scene, not from mHandedOver: a shown model that was never handed over counts, a
// hidden one that was does not.
int KModelDisplaySet::GetCount() const
{
    return MainModels([](const KModel& model) { return model.IsShown(); }).GetCount();
}

KModelDisplaySet& KModel_GetModelDisplaySet()
{
    static KModelDisplaySet set;
    return set;
}

namespace {
bool sCustomStorableModelRegistered = false;
}

bool KModel_GetStoreableCustomModelReigstered() { return sCustomStorableModelRegistered; }

void KModel_SetStoreableCustomModelReigstered(bool registered) { sCustomStorableModelRegistered = registered; }

void KModelMarker::GetColor(double rgb[3]) const { std::copy(mColor, mColor + 3, rgb); }
void KModelMarker::SetColor(const double rgb[3]) { std::copy(rgb, rgb + 3, mColor); }
void KLimb::GetColor(double rgb[3]) const { std::copy(mColor, mColor + 3, rgb); }
void KLimb::SetColor(const double rgb[3]) { std::copy(rgb, rgb + 3, mColor); }
void KLimbNode::GetColor(double rgb[3]) const { std::copy(mColor, mColor + 3, rgb); }
void KLimbNode::SetColor(const double rgb[3]) { std::copy(rgb, rgb + 3, mColor); }

// Names may repeat: emplace leaves an existing entry alone, so FindSegment keeps answering the
// first. Two segments named Hip at 0 and 3 are both stored, and the lookup gives 0. A null name is
// indexed as the empty string.
int KModelOptical::AddSegment(const char* name, bool assigned, const std::vector<KSample>& samples)
{
    mSegments.push_back(KSegment{KString(name), assigned, samples});
    mSegmentByName.emplace(name ? name : "", GetSegmentCount() - 1);
    return GetSegmentCount() - 1;
}

bool KModelOptical::IsSegmentAssigned(int index) const
{
    return index >= 0 && index < GetSegmentCount() && mSegments[static_cast<size_t>(index)].mAssigned;
}

// Takes a snapshot of the direct children: markers added, renamed or removed later need another
// call before FindMarker reflects them. Among markers sharing a name the first child wins.
void KModelOptical::IndexMarkers()
{
    mMarkerByName.clear();
    for (int i = 0; i < GetChildCount(); ++i) {
        if (auto* marker = dynamic_cast<KModelMarker*>(GetChild(i)))
            mMarkerByName.emplace(marker->GetObjectName(), marker);
    }
}

KModelMarker* KModelOptical::FindMarker(const char* name) const
{
    const auto found = mMarkerByName.find(name ? name : "");
    return found == mMarkerByName.end() ? nullptr : found->second;
}

// Tests the children themselves rather than the name index, so it is current without IndexMarkers
// and counts markers that share a name separately.
int KModelOptical::GetMarkerCount() const
{
    int count = 0;
    for (int i = 0; i < GetChildCount(); ++i)
        count += dynamic_cast<const KModelMarker*>(GetChild(i)) ? 1 : 0;
    return count;
}

// Null curves are skipped, so a caller can ask for some channels only. Values are narrowed to
// float, and the curves are not cleared first.
void KModelOptical::CopySegmentAnimation(int index, KFCurve* x, KFCurve* y, KFCurve* z, KFCurve* occlusion) const
{
    if (index < 0 || index >= GetSegmentCount())
        return;
    for (const KSample& sample : mSegments[static_cast<size_t>(index)].mSamples) {
        const double values[4] = {sample.mX, sample.mY, sample.mZ, sample.mOcclusion};
        KFCurve* curves[4] = {x, y, z, occlusion};
        for (int c = 0; c < 4; ++c) {
            if (curves[c])
                curves[c]->KeyAdd(sample.mTime, static_cast<float>(values[c]));
        }
    }
}

int KModelOptical::FindSegment(const char* name) const
{
    const auto found = mSegmentByName.find(name ? name : "");
    return found == mSegmentByName.end() ? -1 : found->second;
}

// The pointer leads into mSegments, so adding or clearing segments can invalidate it.
const std::vector<KModelOptical::KSample>* KModelOptical::GetSegmentSamples(int index) const
{
    return index >= 0 && index < GetSegmentCount() ? &mSegments[static_cast<size_t>(index)].mSamples : nullptr;
}

void ImportOpticalSegmentsInit(KModelOptical* optical, KTime frameDuration, KTime start, KTime stop)
{
    if (!optical)
        return;
    optical->ClearSegments();
    optical->IndexMarkers();
    optical->SetSampling(frameDuration, start, stop);
}

void ImportOpticalSegmentsMarker(KModelOptical* optical, const char* name, bool assignToMarkers, bool unusedSegments,
                                 KFCurve* x, KFCurve* y, KFCurve* z, KFCurve* occlusion)
{
    if (!optical || !x)
        return;
    std::vector<KModelOptical::KSample> samples;
    bool seen = false;
    for (int i = 0; i < x->KeyGetCount(); ++i) {
        const KTime time = x->KeyGetTime(i);
        // A missing or empty occlusion curve counts as 0, visible throughout. The keys of x alone
        // set the sample times; the other curves are evaluated there, and a missing y or z gives
        // 0.
        const double occluded = occlusion && occlusion->KeyGetCount() > 0 ? occlusion->Evaluate(time) : 0.0;
        // One sample below 0.5 is enough: occlusions 1, 0.8, 0.4 make the trajectory seen, 1, 0.8,
        // 0.5 do not. An x without keys leaves it unseen.
        seen = seen || occluded < 0.5;
        samples.push_back({time, x->KeyGetValue(i), y ? y->Evaluate(time) : 0.0, z ? z->Evaluate(time) : 0.0,
                           occluded});
    }
    if (seen || unusedSegments)
        optical->AddSegment(name, assignToMarkers && optical->FindMarker(name), samples);
}

void KGeometry::AddCluster(KObject* cluster)
{
    if (!cluster)
        return;
    for (const HdlKPlug& held : mClusters) {
        if (held.HKPlug() == cluster)
            return;
    }
    mClusters.push_back(cluster->GetPlugHdl());
}

// The entry of a destroyed cluster stays in the list, so GetClusterCount() still includes it and
// the indices of the others do not shift; callers check each result for null.
KObject* KGeometry::GetCluster(int index) const
{
    return index >= 0 && index < GetClusterCount() ? static_cast<KObject*>(mClusters[static_cast<size_t>(index)].HKPlug())
                                                   : nullptr;
}
