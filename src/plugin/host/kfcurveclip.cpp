/*
 * Edits, copies and stores whole trees of curves, and supplies the default channel colours. The
 * tree operations first flatten the tree with CollectCurves and then work on the list, so a
 * channel is known by its position there; candidates and CopyFrom pair up by that position.
 * Storing and reading instead recurse node by node, and the reader has to ask for fields in the
 * order the writer put them.
 */
#include "plugin/host/kdatatype.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kfcurvecolor.h"

#include "animation/kfcurve.h"

#include <cstring>

// The size comes from the member, three doubles, because the parameter is only a pointer; the
// caller must supply three values.
void KFCurve::SetColor(const double rgb[3]) { std::memcpy(mColor, rgb, sizeof mColor); }

int KFCurve::KeyRemoveAt(KTime time)
{
    int removed = 0;
    if (!mEngine)
        return 0;
    // Runs from the last key down, since a removal shifts the keys after it. With keys at 10, 20,
    // 20 and 30, removing 20 takes index 2, then index 1, and returns 2.
    for (int i = mEngine->KeyGetCount() - 1; i >= 0; --i) {
        if (mEngine->KeyGetTime(i).Get() == time.Get() && mEngine->KeyRemove(i))
            ++removed;
    }
    return removed;
}

// The index counts layer nodes in ascending id order and is not a layer id: with layers 2 and 5,
// index 1 gives layer 2 and index 2 gives layer 5.
KFCurveNode* KFCurveNode::LayerGet(int index)
{
    if (index == 0)
        return this;
    int i = 1;
    for (auto& layer : mLayerNodes) {
        if (layer.first == 0)
            continue;
        if (i++ == index)
            return layer.second;
    }
    return nullptr;
}

void KFCurveNode::CollectCurves(std::vector<KFCurve*>& curves) const
{
    // A node with a curve counts as one channel, so its children are not visited.
    if (mCurve) {
        curves.push_back(mCurve);
        return;
    }
    for (KFCurveNode* child : mChildren)
        child->CollectCurves(curves);
}

void KFCurveNode::CandidateSet(KTime time, const double* values, int count)
{
    mCandidateTime = time;
    mCandidate.assign(values, values + (count > 0 ? count : 0));
}

bool KFCurveNode::CandidateKey(KTime time)
{
    if (mCandidate.empty())
        return false;
    const KTime at = time.Get() == KTime::kInfinite ? mCandidateTime : time;
    std::vector<KFCurve*> curves;
    CollectCurves(curves);
    // Values and curves pair up by position, and the shorter list ends the loop: two values on
    // three curves leave the third curve alone.
    for (size_t i = 0; i < curves.size() && i < mCandidate.size(); ++i) {
        // Clears the time first, so the new key replaces what was there. The candidate itself
        // stays set until CandidateClear.
        curves[i]->KeyRemoveAt(at);
        curves[i]->KeyAdd(at, static_cast<float>(mCandidate[i]));
    }
    return true;
}

void KFCurveNode::DeleteKey(KTime time)
{
    std::vector<KFCurve*> curves;
    CollectCurves(curves);
    for (KFCurve* curve : curves)
        curve->KeyRemoveAt(time);
}

void KFCurveNode::Delete(KTime start, KTime stop)
{
    std::vector<KFCurve*> curves;
    CollectCurves(curves);
    for (KFCurve* curve : curves) {
        for (int i = curve->KeyGetCount() - 1; i >= 0; --i) {
            const KTime time = curve->KeyGetTime(i);
            // Both ends are included: for 10 to 30, a key at 10 is not before the start and one at
            // 30 is not after the stop, so both go.
            if (!(time < start) && !(stop < time))
                curve->KeyRemoveAt(time);
        }
    }
}

bool KFCurveNode::GetTimeSpan(KTimeSpan& span) const
{
    std::vector<KFCurve*> curves;
    CollectCurves(curves);
    bool any = false;
    for (KFCurve* curve : curves) {
        const int count = curve->KeyGetCount();
        if (count == 0)
            continue;
        // Taking the first and last index as the extremes relies on the engine keeping its keys in
        // time order.
        const KTime first = curve->KeyGetTime(0);
        const KTime last = curve->KeyGetTime(count - 1);
        // The first curve with keys sets the span, so its earlier content never counts. Keys from
        // 5 to 20 and then 10 to 40 give 5 to 40; without keys the span is left untouched.
        if (!any) {
            span.Set(first, last);
            any = true;
            continue;
        }
        if (first < span.GetStart())
            span.SetStart(first);
        if (span.GetStop() < last)
            span.SetStop(last);
    }
    return any;
}

// The caller owns the copy. Its curves are empty until CopyFrom fills them, and layer nodes,
// candidates and the property are not taken over. The copy is an ordinary node even when this is a
// layer node, so Add accepts its children and it deletes them.
KFCurveNode* KFCurveNode::Clone() const
{
    auto* copy = new KFCurveNode(GetName());
    copy->mLayerType = mLayerType;
    if (mCurve)
        copy->FCurveCreate();
    for (KFCurveNode* child : mChildren)
        copy->Add(child->Clone());
    return copy;
}

void KFCurveNode::CopyFrom(const KFCurveNode& source)
{
    std::vector<KFCurve*> from;
    std::vector<KFCurve*> to;
    source.CollectCurves(from);
    CollectCurves(to);
    for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
        KFCurve* target = to[i];
        KFCurve* curve = from[i];
        // The target is emptied before the source is read, so the source must be a different tree.
        target->KeyClear();
        for (int k = 0; k < curve->KeyGetCount(); ++k)
            target->KeyAdd(curve->KeyGetTime(k), curve->KeyGetValue(k));
        target->SetValue(curve->GetValue());
        target->SetPreExtrapolation(curve->GetPreExtrapolation());
        target->SetPostExtrapolation(curve->GetPostExtrapolation());
        target->SetPreExtrapolationCount(curve->GetPreExtrapolationCount());
        target->SetPostExtrapolationCount(curve->GetPostExtrapolationCount());
        target->SetColor(curve->GetColor());
    }
    mCandidate = source.mCandidate;
    mCandidateTime = source.mCandidateTime;
}

// The caller owns the node. One component or fewer gives a single curve, three give children X, Y
// and Z, and beyond four only the first four get a child.
KFCurveNode* FCurveNodeCreateFromDataType(const KDataType& type, const char* name)
{
    auto* node = new KFCurveNode(name ? name : "");
    const int components = type.GetComponentCount();
    if (components <= 1) {
        node->FCurveCreate();
        return node;
    }
    static const char* const kAxes[] = {"X", "Y", "Z", "W"};
    for (int i = 0; i < components && i < 4; ++i) {
        auto* child = new KFCurveNode(kAxes[i]);
        child->FCurveCreate();
        node->Add(child);
    }
    return node;
}

const KFCurveColorSet* IFCurveColorManager::GetColorSet(const char* colorName, const char* setName) const
{
    // Nine numbers make three channels, so GetColor(1) points at the fourth number and reads 0, 1,
    // 0. Being static, the set outlives the call and its address can be handed out.
    static const KFCurveColorSet kDefaultVector{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    if (colorName && setName && std::strcmp(colorName, "KDefaultColor") == 0 &&
        std::strcmp(setName, "Default Vector") == 0)
        return &kDefaultVector;
    return nullptr;
}

IFCurveColorManager* KFCurveColor_GetManager()
{
    static IFCurveColorManager manager;
    return &manager;
}

#include "plugin/host/kfcurvenodestore.h"
#include "plugin/host/kzelfields.h"

#include <cmath>

void KFCurveNode_ZelStore(KFCurveNode* node, KZelFields& fields, const char* fieldName)
{
    if (!node)
        return;
    fields.FieldWriteBegin(fieldName);
    fields.FieldWriteC(node->GetName());
    fields.FieldWriteBlockBegin();
    if (KFCurve* curve = node->FCurveGet()) {
        fields.FieldWriteD("Default", curve->GetValue());
        fields.FieldWriteBegin("Key");
        fields.FieldWriteL(curve->KeyGetCount());
        // Each key is a time followed by its value: keys 1.5 at 0 and 2.5 at 100 are written as 2,
        // 0, 1.5, 100, 2.5.
        for (int k = 0; k < curve->KeyGetCount(); ++k) {
            fields.FieldWriteL(curve->KeyGetTime(k).Get());
            fields.FieldWriteD(curve->KeyGetValue(k));
        }
        fields.FieldWriteEnd();
    }
    // Children reuse the same field name, so their order is what tells them apart when read back.
    for (int i = 0; i < node->GetCount(); ++i)
        KFCurveNode_ZelStore(node->Get(i), fields, fieldName);
    fields.FieldWriteBlockEnd();
    fields.FieldWriteEnd();
}

// Keys read are added to those the curve already has. The answer covers this node's field only; a
// child whose field is absent keeps its state.
bool KFCurveNode_ZelRetrieve(KFCurveNode* node, KZelFields& fields, const char* fieldName)
{
    if (!node || !fields.FieldReadBegin(fieldName))
        return false;
    if (fields.FieldReadBlockBegin()) {
        if (KFCurve* curve = node->FCurveGet()) {
            const double value = fields.FieldReadD("Default", curve->GetValue());
            if (std::isfinite(value))
                curve->SetValue(static_cast<float>(value));
            if (fields.FieldReadBegin("Key")) {
                // The count is the record's claim: the values present decide.
                const int64_t count = fields.FieldReadL(0);
                constexpr int64_t kTimeLimit = int64_t(1) << 53;
                // A count of 1000 with six values left reads three pairs and stops.
                for (int64_t k = 0; k < count && fields.FieldReadValuesLeft() >= 2; ++k) {
                    const int64_t time = fields.FieldReadL(0);
                    const double keyValue = fields.FieldReadD(0.0);
                    // Both values are already read here, so dropping a key does not shift the
                    // pairs after it. The 1e30 bound keeps the cast within float's range.
                    if (time > -kTimeLimit && time < kTimeLimit && std::isfinite(keyValue) &&
                        std::fabs(keyValue) < 1e30)
                        curve->KeyAdd(KTime(time), static_cast<float>(keyValue));
                }
                fields.FieldReadEnd();
            }
        }
        for (int i = 0; i < node->GetCount(); ++i)
            KFCurveNode_ZelRetrieve(node->Get(i), fields, fieldName);
        fields.FieldReadBlockEnd();
    }
    fields.FieldReadEnd();
    return true;
}
