#ifndef ZEL_ASSETS_KZELUINODE_H
#define ZEL_ASSETS_KZELUINODE_H

#include "assets/kzeluitree.h"
#include "core/kstring.h"
#include "object/kzelevents.h"

namespace zelsdk_2012_0 {

class KZelUIView;

/// One node of a live UI tree, made by the host from a widget definition. The host derives
/// its own nodes and supplies their creation, disposal and build step; the node owns its
/// children and its view.
class KZelUINode : public KZelUITree<KZelUINode>, public kzelevents::KZelListener, public kzelevents::KZelEmitter
{
public:
    ~KZelUINode() override;
    KZelUINode(const KZelUINode&) = delete;
    KZelUINode& operator=(const KZelUINode&) = delete;

    /// A new node of the host's class below parent; the creator adopts it.
    virtual KZelUINode* CreateChildNode(KZelUINode* parent) = 0;
    /// Disposes of a node removed from its parent.
    virtual void DestroyNode() = 0;

    void SetName(const KString& name) { mName = name; }
    const KString& GetName() const { return mName; }
    /// Null for a root node.
    KZelUINode* GetParentNode() const { return mParent; }

    KZelUIView* GetView() { return mView; }
    const KZelUIView* GetView() const { return mView; }
    /// The node owns the view from now on; the one held before is disposed of.
    void AdoptView(KZelUIView* view);

protected:
    /// Not added to the parent's children: the creator adopts the node.
    explicit KZelUINode(KZelUINode* parent = nullptr) : mParent(parent), mView(nullptr) {}

private:
    KString mName;
    KZelUINode* mParent;
    KZelUIView* mView;
};

/// The control a host draws for a UI node. The SDK's view shows nothing: it is visible and
/// enabled, and ignores changes.
class KZelUIView : public kzelevents::KZelEmitter
{
public:
    /// Disposes of the view; the owning node calls it.
    virtual void Destroy() = 0;
    virtual ~KZelUIView() = 0;

    bool HasParentUINode() const { return mParent != nullptr; }
    /// Only when the view has a parent node.
    KZelUINode& GetParentUINode() { return *mParent; }
    const KZelUINode& GetParentUINode() const { return *mParent; }

    bool IsVisible() const { return true; }
    bool IsEnabled() const { return true; }
    void SetVisible(bool) {}
    void SetEnabled(bool) {}
    void UpdateProperty() {}

protected:
    explicit KZelUIView(KZelUINode* parent = nullptr) : mParent(parent) {}
    /// The copy has handlers of its own (none at first) and the same parent node.
    KZelUIView(const KZelUIView& other) = default;
    KZelUIView& operator=(const KZelUIView& other) = default;

private:
    KZelUINode* mParent;
};

// Changes applied to one node, for walks over a UI tree.

/// Shows the node's view, when it has one.
struct KZelShowFunctor
{
    void operator()(KZelUINode& node) const;
};

/// Hides the node's view, when it has one.
struct KZelHideFunctor
{
    void operator()(KZelUINode& node) const;
};

/// Enables the node's view, when it has one.
struct KZelEnabledFunctor
{
    void operator()(KZelUINode& node) const;
};

/// Disables the node's view, when it has one.
struct KZelDisabledFunctor
{
    void operator()(KZelUINode& node) const;
};

/// A script of a UI node's definition, raised while the node runs it.
class KZelScriptEvent : public kzelevents::KZelEvent<KZelScriptEvent>
{
public:
    KZelScriptEvent(const KString* script, KZelUINode* node) : mScript(script), mNode(node) {}
    const char* GetEventName() const override { return ZelEventName(); }
    /// Lives only while the event is being emitted.
    const KString* GetScript() const { return mScript; }
    KZelUINode* GetNode() const { return mNode; }

private:
    friend class kzelevents::KZelEvent<KZelScriptEvent>;
    static const char* ZelEventName() { return "KZelScriptEvent"; }

    const KString* mScript;
    KZelUINode* mNode;
};

/// Raised by host nodes when their UI needs updating; the SDK only forwards it.
class KZelUIUpdateEvent : public kzelevents::KZelEvent<KZelUIUpdateEvent>
{
public:
    const char* GetEventName() const override { return ZelEventName(); }

private:
    friend class kzelevents::KZelEvent<KZelUIUpdateEvent>;
    static const char* ZelEventName() { return "KZelUIUpdateEvent"; }
};

} // namespace zelsdk_2012_0

#endif
