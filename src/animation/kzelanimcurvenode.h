#ifndef ZEL_ANIMATION_KZELANIMCURVENODE_H
#define ZEL_ANIMATION_KZELANIMCURVENODE_H

#include "core/karraytemplate.h"
#include "core/ktime.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

#include <cstdint>
#include <vector>

namespace zelsdk_2012_0 {

class KFCurve;
class KFCurveNode;
class KZelAnimCurve;
class KZelAnimEvalClassic;
class KZelAnimStack;
class KZelScene;

/// The scene object that animates one property of another object on one layer. The
/// property's components are its channels: the children of its compound property "d", each
/// holding a static value, with the animation curves connected to it as sources (the first
/// one is the one evaluated). A node is a source of the property it animates and a member
/// of its layer. A composite node has no channels and groups other curve nodes, connected
/// as its own source objects.
class KZelAnimCurveNode : public KZelObjectClass<KZelAnimCurveNode, KZelObject>
{
public:
    /// The node name of a property name: "T", "R" and "S" for the local translation,
    /// rotation and scaling; any other name unchanged; "" for null.
    static const char* CurveNodeNameFrom(const char* name);
    /// A node in the scene, named after the property, with one channel per component of the
    /// property's value (X, Y, Z, W; or 0 to F for a matrix; else one channel like the
    /// property), holding the property's current value. Neither the property nor a layer is
    /// connected here. Null for a null scene or an invalid property.
    static KZelAnimCurveNode* CreateTypedCurveNode(KZelProperty& property, KZelScene* scene);

    /// Besides the object's own copy: the typed channel count and the quaternion
    /// interpolation mode of another node.
    KZelObject& Copy(const KZelObject& other) override;

    // Channels, in child order of "d".
    unsigned int GetChannelsCount() const;
    /// 0 for a null or empty name; -1 when no channel has that exact name.
    int GetChannelIndex(const char* name) const;
    /// "" outside 0 to count - 1.
    KString GetChannelName(int index) const;
    /// Destroys the channels after those that CreateTypedCurveNode made.
    void ResetChannels();
    /// After the channel's other curves, or in front of them (it becomes the evaluated one).
    /// False for a null curve or a missing channel.
    bool ConnectToChannel(KZelAnimCurve* curve, unsigned int channel, bool inFront = false);
    /// A null name is the first channel.
    bool ConnectToChannel(KZelAnimCurve* curve, const char* channel, bool inFront = false);
    bool DisconnectFromChannel(KZelAnimCurve* curve, unsigned int channel);

    // The node tree and its curves.
    /// This node when the mapped name starts with this node's name; else the first node,
    /// depth first, whose mapped name is the mapped name. Null for a name that maps to "".
    KZelAnimCurveNode* Find(const char* name);
    /// Of the node Find(nodeName) gives, or of this one when it gives none; 0 for a missing
    /// channel.
    int GetCurveCount(unsigned int channel, const char* nodeName = nullptr);
    /// The index-th curve of that channel of the node chosen as GetCurveCount does; null
    /// when there is none.
    KZelAnimCurve* GetCurve(unsigned int channel, unsigned int index = 0, const char* nodeName = nullptr);
    /// A new curve in this node's scene, connected after the other curves of that channel of
    /// the node Find(nodeName) gives. Null for an empty name, a name found nowhere, a
    /// missing channel, a node in no scene, or when no curve can be made.
    KZelAnimCurve* CreateCurve(const char* nodeName, unsigned int channel);
    /// The channel named in the node Find(nodeName) gives; "" and null are its first.
    KZelAnimCurve* CreateCurve(const char* nodeName, const char* channel);
    /// Curve nodes below it, no curve of its own, no channel.
    bool IsComposite() const;
    /// A channel's evaluated curve has a key; with recurse, the nodes below are asked first.
    /// A composite node alone is never animated.
    bool IsAnimated(bool recurse = false) const;
    /// Widens span by the time interval of the nodes below and of every channel's evaluated
    /// curve; true when any had one. Start from (infinite, minus infinite) for the interval
    /// alone.
    bool GetAnimationInterval(KTimeSpan& span) const;
    bool GetAnimationInterval(KTime& start, KTime& stop) const;
    /// One double per channel into values: the channel's first curve at the time, or its
    /// static value without one. A node with quaternion interpolation evaluates through its
    /// function-curve tree, built on first need. Nothing for null values.
    void Evaluate(double* values, KTime time);

    // The function-curve tree: a KFCurveNode root named like the node, with one child per
    // channel (the root itself for a single channel), over the channels' function curves.
    // The first curve of a channel lends its function curve when it has one; otherwise the
    // tree makes and owns an empty one.
    /// Builds the tree again at every call; with doNotCreate, a tree that does not exist
    /// stays absent (null).
    KFCurveNode* GetKFCurveNode(bool doNotCreate = false);
    /// Empties the tree and destroys it.
    void ReleaseKFCurveNode();
    /// Every channel takes the default value of its function curve.
    void SyncChannelsWithKFCurve();
    /// The function curve the tree made for that channel has left it: the next reset
    /// detaches it instead of destroying it.
    void ReleaseOwnershipOfKFCurve(int channel);

    /// 0 (off) to 4; false, and nothing changed, above.
    bool SetQuaternionInterpolation(unsigned short mode);
    unsigned short GetQuaternionInterpolation() const { return mQuaternionInterpolation; }
    bool UseQuaternionInterpolation() const { return mQuaternionInterpolation != 0; }
    /// The curve-engine layer type of the property's data type: 1 local translation, 2 local
    /// rotation, 3 local scaling, 4 local quaternion, else 0.
    void SetKFCurveNodeLayerType(KZelProperty& property);

protected:
    friend class KZelObjectClass<KZelAnimCurveNode, KZelObject>;
    KZelAnimCurveNode(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelAnimCurveNode, KZelObject>(manager, name)
    {
    }
    /// Releases the function-curve tree when Destruct never ran.
    ~KZelAnimCurveNode() override;

    /// Creates "d"; answers false, so that "d" stays each node's own.
    bool ConstructProperties(bool forceSet) override;
    /// The hints and the function-curve tree go first.
    void Destruct(bool recursive, bool dependents) override;

private:
    friend class KZelAnimEvalClassic;

    typedef std::vector<const KZelAnimCurveNode*> Path;

    /// Invalid at or beyond the count.
    KZelProperty GetChannel(unsigned int index) const;
    /// Null is the first channel, "" none.
    KZelProperty GetChannel(const char* name);
    static bool ConnectToChannel(KZelProperty channel, KZelAnimCurve* curve, bool inFront);
    /// The channel's index-th curve, or null.
    static KZelAnimCurve* CurveOf(const KZelProperty& channel, int index);

    // The tree walks carry the nodes above them, so that a cycle of curve nodes ends them.
    KZelAnimCurveNode* FindBelow(const KString& mapped, Path& path);
    bool IsAnimated(bool recurse, Path& path) const;
    bool GetAnimationInterval(KTimeSpan& span, Path& path) const;
    bool Enter(Path& path) const;

    /// Empties the tree without destroying what it borrows: lent curves are detached, the
    /// curves it owns go with its children.
    void ResetKFCurveNode();
    /// The default value of the curve's function curve; nothing for a curve without one.
    static void SyncKFCurveValue(KZelAnimCurve* curve, double value);
    /// The function curve a channel's tree node takes; flags a new one as owned.
    KFCurve* TreeCurveOf(const KZelProperty& channel, unsigned int index);
    /// The tree still holds what the channels' first curves lend, and its own curves where
    /// they lend none.
    bool TreeMatchesChannels() const;

    uint8_t mTypedChannelCount = 0;
    KZelProperty mChannels;
    int mLayerType = 0;
    unsigned short mQuaternionInterpolation = 0;
    KFCurveNode* mKFCurveNode = nullptr;
    /// One per channel of the last build: 1 where the tree made the function curve.
    std::vector<uint8_t> mOwnership;
    /// One last-key hint per channel, made by the first Evaluate.
    std::vector<int> mHints;
};

/// Every curve of every channel of every curve node of every layer of the stack, in that
/// order; a curve connected twice is listed twice. Nothing for a null stack.
void GetAllAnimCurves(KZelAnimStack* stack, KArrayTemplate<KZelAnimCurve*>& curves);
/// The same, restricted to the curve nodes that animate the object's properties, layer by
/// layer. Nothing for a null object or stack.
void GetAllAnimCurves(KZelObject* object, KZelAnimStack* stack, KArrayTemplate<KZelAnimCurve*>& curves);

} // namespace zelsdk_2012_0

#endif
