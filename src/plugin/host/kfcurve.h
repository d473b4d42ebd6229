#ifndef ZEL_PLUGIN_HOST_KFCURVE_H
#define ZEL_PLUGIN_HOST_KFCURVE_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"
#include "plugin/host/ktime.h"

#include <map>
#include <vector>

namespace zelsdk_2012_0 {
class KFCurve;
}

// The host's animation curves. Their keys live in the SDK's curve engine, whose key blocks the
// host shares; a host curve evaluates through it.

/// An animation layer as curves know it: its id (0 is the base layer).
class KFCurveLayerInfo
{
public:
    static const KFCurveLayerInfo Base;
    constexpr explicit KFCurveLayerInfo(int layerId) : mLayerID(layerId) {}
    int GetLayerID() const { return mLayerID; }

private:
    int mLayerID;
};

/// A host curve: a default value, four extrapolation settings and keys.
class KFCurve
{
public:
    /// Code of the event a curve is told after an extrapolation setting changed.
    static constexpr int kEventExtrapolation = 32784;
    typedef void (*Callback)(KFCurve* curve, int eventType, int index, void* object);

    KFCurve();
    ~KFCurve();
    KFCurve(const KFCurve&) = delete;
    KFCurve& operator=(const KFCurve&) = delete;
    void Destroy() { delete this; }
    /// The curve engine that holds the keys; null when it could not be made.
    zelsdk_2012_0::KFCurve* GetCurveEngine() const { return mEngine; }

    float GetValue() const;
    void SetValue(float value);
    int GetPreExtrapolation() const;
    void SetPreExtrapolation(int mode);
    int GetPreExtrapolationCount() const;
    void SetPreExtrapolationCount(int count);
    int GetPostExtrapolation() const;
    void SetPostExtrapolation(int mode);
    int GetPostExtrapolationCount() const;
    void SetPostExtrapolationCount(int count);

    int KeyGetCount() const;
    KTime KeyGetTime(int index) const;
    float KeyGetValue(int index) const;
    /// A key of the curve engine's flag word (interpolation 2 constant, 4 linear, 8 cubic); the
    /// key's index, or -1 when it cannot be made.
    int KeyAdd(KTime time, float value, unsigned interpolation = 8);
    void KeyClear();
    /// The key blocks, as the curve engine lays them out (42 keys of 24 bytes to a block).
    void** GetKeyBlocks() const;
    /// Replaces the keys by count keys read from such blocks; false for a null list or when
    /// the keys cannot be made.
    bool CopyExternalPriKeyAndAttr(void** blocks, int count);
    float Evaluate(KTime time, int* last = nullptr);

    // Events, told to every registered callback in registration order.
    void CallbackRegister(Callback callback, void* object);
    void CallbackAddEvent(int eventType, int index);

private:
    struct Registration
    {
        Callback mCallback;
        void* mObject;
    };
    zelsdk_2012_0::KFCurve* mEngine;
    std::vector<Registration> mCallbacks;

public:
    // What the story tool's curve editing sets on a curve (kfcurveclip.cpp).
    void SetETI(void* eti) { mETI = eti; }
    void* GetETI() const { return mETI; }
    void SetVisibility(bool shown, bool, bool, int) { mShown = shown; }
    bool GetVisibility() const { return mShown; }
    void SetColor(const double rgb[3]);
    const double* GetColor() const { return mColor; }
    /// Removes the keys at exactly the time; their count.
    int KeyRemoveAt(KTime time);

private:
    void* mETI = nullptr;
    bool mShown = false;
    double mColor[3] = {0, 0, 0};
};

/// A tree of curves animating one property: the node of a channel holds a curve, the node of
/// a vector its channel nodes. Each node may have a node of its own per animation layer.
class KFCurveNode
{
public:
    explicit KFCurveNode(const char* name);
    /// Destroys the children, the layer nodes and the curve.
    ~KFCurveNode();
    KFCurveNode(const KFCurveNode&) = delete;
    KFCurveNode& operator=(const KFCurveNode&) = delete;
    void Destroy() { delete this; }

    const char* GetName() const { return mName.Buffer(); }
    KFCurve* FCurveGet() const { return mCurve; }
    /// The node's curve, made when it has none; null when it cannot be made.
    KFCurve* FCurveCreate();

    /// Takes the child over; false for null, a node that has a parent, or on a layer node.
    bool Add(KFCurveNode* child);
    int GetCount() const { return static_cast<int>(mChildren.size()); }
    /// Null outside 0 to count - 1.
    KFCurveNode* Get(int index) const;
    /// The first child of that name; null when none is.
    KFCurveNode* Find(const char* name) const;
    KFCurveNode* GetParent() const { return mParent; }

    // Layer types: 1 ordinary, 2 and 5 rotation, 3 and 6 scaling.
    int GetLayerType() const { return mLayerType; }
    void SetLayerType(int type) { mLayerType = type; }
    bool IsRotationLayerType() const { return mLayerType == 2 || mLayerType == 5; }
    bool IsScalingLayerType() const { return mLayerType == 3 || mLayerType == 6; }
    /// The node of the layer: itself for the base layer; for another layer its own node, made
    /// on request with the same name and shape (null when not made).
    KFCurveNode* GetLayerNode(int layerId, bool create = false);
    /// A take's node made for one layer is that layer's node: GetLayerNode of its id answers it.
    void SetOwnLayerId(int layerId) { mOwnLayerId = layerId; }
    bool IsMultiLayer() const { return !mLayerNodes.empty(); }

    /// The value of each channel at the time (a node with a curve is one channel; a node
    /// without one has a channel per child); the number of values written, at most count.
    int Evaluate(double* values, int count, KTime time);

    // Candidates: values the user set on a channel and has not keyed yet; Evaluate shows them
    // instead of the curves until they are cleared, at every time when set without one, else at
    // the time they were set at.
    void CandidateSet(const double* values, int count);
    bool IsCandidate() const;
    /// Drops the candidates of the node and its children, with clearLaterLayers also those of
    /// its nodes of the layers after layerId; true.
    bool CandidateClear(int layerId = 0, bool clearLaterLayers = true);

private:
    std::vector<double> mCandidate;
    KString mName;
    KFCurve* mCurve = nullptr;
    KFCurveNode* mParent = nullptr;
    std::vector<KFCurveNode*> mChildren;
    int mLayerType = 1;
    bool mIsLayerNode = false;
    int mOwnLayerId = 0;
    std::map<int, KFCurveNode*> mLayerNodes;

public:
    // Candidates, key edits, copies and spans of the story tool (kfcurveclip.cpp).
    /// The node's layer nodes by index (0 the node itself); null outside.
    KFCurveNode* LayerGet(int index);
    /// The candidates (as CandidateSet above), remembered with the time they were set at.
    void CandidateSet(KTime time, const double* values, int count);
    const std::vector<double>& CandidateGet() const { return mCandidate; }
    /// Keys each channel's candidate at the time (the largest time: the candidate's own); false
    /// without a candidate.
    bool CandidateKey(KTime time);
    /// Removes the keys at the time from every curve of the tree.
    void DeleteKey(KTime time);
    /// Removes the keys from start to stop (both included) from every curve of the tree.
    void Delete(KTime start, KTime stop);
    /// The earliest and latest key of the tree; false without keys.
    bool GetTimeSpan(KTimeSpan& span) const;
    int GeneralEvaluate(double* values, int count, KTime time) { return Evaluate(values, count, time); }
    /// A node of the same name, type and shape, without keys.
    KFCurveNode* Clone() const;
    /// Keys, defaults and extrapolations of the source's tree, channel for channel.
    void CopyFrom(const KFCurveNode& source);
    /// The host property whose value the node animates; not owned.
    void SetProperty(void* property) { mProperty = property; }
    void* GetProperty() const { return mProperty; }
    /// The channel curves of the tree, in order.
    void CollectCurves(std::vector<KFCurve*>& curves) const;

private:
    KTime mCandidateTime;
    void* mProperty = nullptr;
};

class KDataType;
/// A node shaped for the data type: one curve, or a child with a curve per component.
KFCurveNode* FCurveNodeCreateFromDataType(const KDataType& type, const char* name);

#endif
