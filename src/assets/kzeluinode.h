#ifndef ZEL_ASSETS_KZELUINODE_H
#define ZEL_ASSETS_KZELUINODE_H

#include "assets/kzeluitree.h"
#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "object/kzelevents.h"
#include "object/kzelproperty.h"

namespace zelsdk_2012_0 {

class KZelDependency;
class KZelObject;
class KZelObjectPropertyChanged;
class KZelUIBuilder;
class KZelUIObject;
class KZelUIView;

/// Raised by a host node when it paints; the node answers with its "OnPaint" script.
class KZelPaintEvent : public kzelevents::KZelEvent<KZelPaintEvent>
{
public:
    const char* GetEventName() const override { return ZelEventName(); }

private:
    friend class kzelevents::KZelEvent<KZelPaintEvent>;
    static const char* ZelEventName() { return "KZelPaintEvent"; }
};

/// One node of a live UI tree, made by the host from a widget definition. The host derives
/// its own nodes and supplies their creation, disposal and build step; the node owns its
/// children, its view and the dependencies that test its value, and shows the properties of
/// an object it does not own through a widget definition it does not own either.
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
    /// The host's own step, once the node carries its name, definition, object and property
    /// and before the widgets nested in its definition are built.
    virtual void OnBuild(const KZelUINode& parent) = 0;

    void SetName(const KString& name) { mName = name; }
    const KString& GetName() const { return mName; }
    /// Null for a root node.
    KZelUINode* GetParentNode() const { return mParent; }

    void SetZelObject(const KZelObject* object) { mObject = object; }
    const KZelObject* GetZelObject() const { return mObject; }
    void SetUIDefinition(KZelUIObject* definition) { mDefinition = definition; }
    /// Null until the builder gives the node its widget definition (the root has none).
    const KZelUIObject* GetUIDefinition() const { return mDefinition; }

    KZelProperty& GetProperty() { return mProperty; }
    const KZelProperty& GetProperty() const { return mProperty; }
    /// Binds the property; from then on a change of its value re-applies the node's
    /// dependencies and updates its view.
    void SetProperty(KZelProperty property);

    /// The value of the widget definition's string property of that exact name; "" when the
    /// node has no definition or the definition no such property.
    KString RetreiveAttribute(const char* name) const;
    /// An attribute whose value is "" counts as absent.
    bool HasAttribute(const char* name) const { return !RetreiveAttribute(name).IsEmpty(); }

    KZelUIView* GetView() { return mView; }
    const KZelUIView* GetView() const { return mView; }
    /// The node owns the view from now on; the one held before is disposed of.
    void AdoptView(KZelUIView* view);

    /// The node owns the dependency from now on (it is disposed of at once when the list
    /// cannot grow).
    void RegisterDependency(KZelDependency* dependency);
    /// Applies every dependency in registration order. Dependencies that act on other nodes
    /// update those in turn; within one update a node's dependencies are applied once, so
    /// rules that control one another in a circle end at the first repeat.
    void UpdateDependencies();
    /// Disposes of every dependency, first to last.
    void ClearDependencies();
    int GetDependencyCount() const { return mDependencies.GetCount(); }

    /// Re-applies the dependencies and updates the view when the bound property changed and
    /// the node has a view.
    void OnPropertyChanged(const KZelObjectPropertyChanged* event);
    /// Raises the "OnPaint" script, when there is one.
    void OnPaint(const KZelPaintEvent* event);

protected:
    /// Not added to the parent's children: the creator adopts the node.
    explicit KZelUINode(KZelUINode* parent = nullptr) : mParent(parent) {}

private:
    friend class KZelUIBuilder;
    void Build(const KZelUINode& parent) { OnBuild(parent); }
    /// Emits the attribute's text as a script event of this node; the SDK never runs it.
    void ExecuteScript(const char* attribute);

    KString mName;
    KZelUINode* mParent;
    KZelUIObject* mDefinition = nullptr;
    KZelProperty mProperty;
    const KZelObject* mObject = nullptr;
    KZelUIView* mView = nullptr;
    KArrayTemplate<KZelDependency*> mDependencies;
};

/// The control a host draws for a UI node. The SDK's own view shows nothing: it is visible
/// and enabled and ignores changes; a host view overrides these to reach its control.
class KZelUIView : public kzelevents::KZelEmitter
{
public:
    /// Disposes of the view; the owning node calls it.
    virtual void Destroy() = 0;
    virtual ~KZelUIView() = 0;

    virtual bool IsVisible() const { return true; }
    virtual bool IsEnabled() const { return true; }
    /// The calls through which dependencies reach the control.
    virtual void SetVisible(bool) {}
    virtual void SetEnabled(bool) {}
    /// The bound property's value changed.
    virtual void UpdateProperty() {}

    bool HasParentUINode() const { return mParent != nullptr; }
    /// Only when the view has a parent node.
    KZelUINode& GetParentUINode() { return *mParent; }
    const KZelUINode& GetParentUINode() const { return *mParent; }

    /// The parent node's "id".
    KString GetName() const;
    // The texts below are localized by the parent node's definition under the "id" (label)
    // or the "id" and ":tooltip", ":caption", ":minlabel", ":maxlabel"; the attribute of
    // the same name is the default.
    KString GetLabel() const;
    KString GetToolTip() const;
    KString GetCaption() const;
    KString GetMinLabel() const;
    KString GetMaxLabel() const;

protected:
    explicit KZelUIView(KZelUINode* parent = nullptr) : mParent(parent) {}
    /// The copy has handlers of its own (none at first) and the same parent node.
    KZelUIView(const KZelUIView& other) = default;
    KZelUIView& operator=(const KZelUIView& other) = default;

private:
    KString Localized(const char* suffix) const;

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

/// Re-applies the node's dependencies.
struct KZelUpdateFunctor
{
    void operator()(KZelUINode& node) const { node.UpdateDependencies(); }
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
