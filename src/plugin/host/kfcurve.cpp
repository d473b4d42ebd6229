/*
 * Lets host code read, edit and evaluate animation curves whose keys are held by the SDK's curve
 * engine, and arranges those curves in trees of nodes. A KFCurve owns one engine curve and
 * forwards to it, turning host times into SDK times on the way. A KFCurveNode answers Evaluate
 * from its candidate values first, then from its own curve, then from its children's curves. A
 * node deletes its children, while a layer's tree only links nodes that those children own.
 */
#include "plugin/host/kfcurve.h"

#include "animation/kfcurve.h"

#include <algorithm>
#include <cstring>

namespace sdk = zelsdk_2012_0;

// The constexpr constructor makes this a constant initialisation, so static objects elsewhere can
// use it during their own start-up.
const KFCurveLayerInfo KFCurveLayerInfo::Base(0);

namespace {

// Host curves may live without an SDK manager: the curve engine's shared records are made
// on demand (a later manager adopts them).
sdk::KFCurve* NewEngine() { return sdk::KFCurve::AllocateGlobals() ? sdk::KFCurveCreate() : nullptr; }

} // namespace

// The engine can be null, so the forwarders below test mEngine first and otherwise do nothing or
// answer a neutral value such as 0.
KFCurve::KFCurve() : mEngine(NewEngine()) {}

KFCurve::~KFCurve()
{
    if (mEngine)
        mEngine->Destroy();
}

float KFCurve::GetValue() const { return mEngine ? mEngine->GetValue() : 0.0f; }

void KFCurve::SetValue(float value)
{
    if (mEngine)
        mEngine->SetValue(value);
}

int KFCurve::GetPreExtrapolation() const { return mEngine ? static_cast<int>(mEngine->GetPreExtrapolation()) : 0; }
void KFCurve::SetPreExtrapolation(int mode)
{
    if (mEngine)
        mEngine->SetPreExtrapolation(static_cast<unsigned>(mode));
}
int KFCurve::GetPreExtrapolationCount() const
{
    return mEngine ? static_cast<int>(mEngine->GetPreExtrapolationCount()) : 0;
}
void KFCurve::SetPreExtrapolationCount(int count)
{
    if (mEngine)
        mEngine->SetPreExtrapolationCount(static_cast<uint32_t>(count));
}
int KFCurve::GetPostExtrapolation() const { return mEngine ? static_cast<int>(mEngine->GetPostExtrapolation()) : 0; }
void KFCurve::SetPostExtrapolation(int mode)
{
    if (mEngine)
        mEngine->SetPostExtrapolation(static_cast<unsigned>(mode));
}
int KFCurve::GetPostExtrapolationCount() const
{
    return mEngine ? static_cast<int>(mEngine->GetPostExtrapolationCount()) : 0;
}
void KFCurve::SetPostExtrapolationCount(int count)
{
    if (mEngine)
        mEngine->SetPostExtrapolationCount(static_cast<uint32_t>(count));
}

int KFCurve::KeyGetCount() const { return mEngine ? mEngine->KeyGetCount() : 0; }
KTime KFCurve::KeyGetTime(int index) const { return mEngine ? KTime(mEngine->KeyGetTime(index).Get()) : KTime(); }
float KFCurve::KeyGetValue(int index) const { return mEngine ? mEngine->KeyGetValue(index) : 0.0f; }

int KFCurve::KeyAdd(KTime time, float value, unsigned interpolation)
{
    if (!mEngine)
        return -1;
    sdk::KFCurveKey key;
    key.Set(sdk::KTime(time.Get()), value, interpolation);
    return mEngine->KeyAdd(sdk::KTime(time.Get()), key);
}

void KFCurve::KeyClear()
{
    if (mEngine)
        mEngine->KeyClear();
}

void** KFCurve::GetKeyBlocks() const
{
    return mEngine ? reinterpret_cast<void**>(mEngine->GetPriFCurveKeysList()) : nullptr;
}

bool KFCurve::CopyExternalPriKeyAndAttr(void** blocks, int count)
{
    return mEngine && mEngine->CopyExternalPriKeyAndAttr(blocks, count);
}

float KFCurve::Evaluate(KTime time, int* last)
{
    return mEngine ? mEngine->Evaluate(sdk::KTime(time.Get()), last) : 0.0f;
}

void KFCurve::CallbackRegister(Callback callback, void* object)
{
    if (callback)
        mCallbacks.push_back(Registration{callback, object});
}

// The setters above raise no event themselves, so whoever changes a curve has to call this. A
// callback registered during the loop is first called at the next event.
void KFCurve::CallbackAddEvent(int eventType, int index)
{
    // A callback may register another; the list is copied first.
    const std::vector<Registration> callbacks = mCallbacks;
    for (const Registration& registration : callbacks)
        registration.mCallback(this, eventType, index, registration.mObject);
}

KFCurveNode::KFCurveNode(const char* name) : mName(name) {}

KFCurveNode::~KFCurveNode()
{
    // A layer node's children are the children's own layer nodes, which they destroy.
    for (KFCurveNode* child : mChildren) {
        if (!mIsLayerNode)
            delete child;
    }
    // The children went first and took their own layer nodes with them, so the child pointers a
    // layer node holds are dangling by now and its destructor must not follow them.
    for (auto& layer : mLayerNodes)
        delete layer.second;
    delete mCurve;
}

KFCurve* KFCurveNode::FCurveCreate()
{
    if (!mCurve) {
        mCurve = new KFCurve;
        // A curve without an engine could hold no keys, so it is dropped at once; mCurve stays
        // null and a later call tries again.
        if (!mCurve->GetCurveEngine()) {
            delete mCurve;
            mCurve = nullptr;
        }
    }
    return mCurve;
}

bool KFCurveNode::Add(KFCurveNode* child)
{
    // On refusal the child still belongs to the caller. A layer node takes no children this way
    // because it would not delete them.
    if (!child || child->mParent || child == this || mIsLayerNode)
        return false;
    child->mParent = this;
    mChildren.push_back(child);
    return true;
}

KFCurveNode* KFCurveNode::Get(int index) const
{
    return index >= 0 && index < GetCount() ? mChildren[static_cast<size_t>(index)] : nullptr;
}

KFCurveNode* KFCurveNode::Find(const char* name) const
{
    for (KFCurveNode* child : mChildren) {
        if (name && std::strcmp(child->GetName(), name) == 0)
            return child;
    }
    return nullptr;
}

KFCurveNode* KFCurveNode::GetLayerNode(int layerId, bool create)
{
    if (layerId == 0 || layerId == mOwnLayerId)
        return this;
    const auto found = mLayerNodes.find(layerId);
    if (found != mLayerNodes.end())
        return found->second;
    if (!create)
        return nullptr;
    KFCurveNode* node = new KFCurveNode(GetName());
    node->mLayerType = mLayerType;
    node->mIsLayerNode = true;
    // The layer's curve starts empty: only the shape is taken over, not the keys.
    if (mCurve)
        node->FCurveCreate();
    for (KFCurveNode* child : mChildren) {
        // A child that already has a node for this layer hands back that one, so asking the child
        // or the parent first leads to the same node.
        KFCurveNode* layerChild = child->GetLayerNode(layerId, true);
        // The child keeps its layer node; the layer's tree sees the same node.
        node->mChildren.push_back(layerChild);
    }
    mLayerNodes[layerId] = node;
    return node;
}

int KFCurveNode::Evaluate(double* values, int count, KTime time)
{
    if (count <= 0)
        return 0;
    // An infinite candidate time means the candidate holds at every time; otherwise only the exact
    // time it was set at shows it.
    const bool candidateShown =
        !mCandidate.empty() && (mCandidateTime.Get() == KTime::kInfinite || mCandidateTime == time);
    if (candidateShown) {
        // With three candidate values and a count of 2, two are written and 2 is returned.
        const int written = std::min(count, static_cast<int>(mCandidate.size()));
        std::copy(mCandidate.begin(), mCandidate.begin() + written, values);
        return written;
    }
    if (mCurve) {
        values[0] = mCurve->Evaluate(time);
        return 1;
    }
    int written = 0;
    for (KFCurveNode* child : mChildren) {
        if (written == count)
            break;
        KFCurve* curve = child->FCurveGet();
        // A child without a curve still takes its slot with 0.0, so the values after it keep their
        // channel positions.
        values[written++] = curve ? curve->Evaluate(time) : 0.0;
    }
    return written;
}

void KFCurveNode::CandidateSet(const double* values, int count)
{
    mCandidateTime = KTime(KTime::kInfinite);
    // A count of zero or less leaves the candidate empty, which is the same as having none.
    mCandidate.assign(values, values + std::max(count, 0));
}

bool KFCurveNode::IsCandidate() const
{
    if (!mCandidate.empty())
        return true;
    return std::any_of(mChildren.begin(), mChildren.end(), [](const KFCurveNode* child) { return child->IsCandidate(); });
}

bool KFCurveNode::CandidateClear(int layerId, bool clearLaterLayers)
{
    mCandidate.clear();
    // The children get false because their later layers are reached below, through the layer nodes
    // that list them.
    for (KFCurveNode* child : mChildren)
        child->CandidateClear(layerId, false);
    if (clearLaterLayers) {
        for (auto& layer : mLayerNodes) {
            // With layers 1, 2 and 3 and a layerId of 1, the candidates of 2 and 3 go and those of
            // 1 stay.
            if (layer.first > layerId)
                layer.second->CandidateClear(layer.first, false);
        }
    }
    return true;
}
