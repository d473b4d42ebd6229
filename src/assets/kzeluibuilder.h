#ifndef ZEL_ASSETS_KZELUIBUILDER_H
#define ZEL_ASSETS_KZELUIBUILDER_H

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "object/kzelproperty.h"

namespace zelsdk_2012_0 {

namespace kzelevents {
class KZelListener;
}

class KZelObject;
class KZelUIInstance;
class KZelUINode;
class KZelUIObject;

/// Binds a node's script events to the UI instance that owns the listener.
class KZelScriptBindFunctor
{
public:
    explicit KZelScriptBindFunctor(kzelevents::KZelListener& listener) : mListener(listener) {}
    void operator()(KZelUINode& node);

private:
    kzelevents::KZelListener& mListener;
};

/// Binds a node's UI-update events to the UI instance that owns the listener.
class KZelUIUpdateFunctor
{
public:
    explicit KZelUIUpdateFunctor(kzelevents::KZelListener& listener) : mListener(listener) {}
    void operator()(KZelUINode& node);

private:
    kzelevents::KZelListener& mListener;
};

/// Builds live UI trees: under a root node of the host, one node per widget definition,
/// bound to the property of the shown object whose hierarchical name is the widget's "id";
/// the objects connected to a shown property add the widgets of their own UI. The
/// dependency rules are bound and applied, and the nodes' events forwarded to the instance.
class KZelUIBuilder
{
public:
    /// Orders node names the way KString's less-than does.
    struct KZelStringCompare
    {
        /// -1, 1, or 0 when neither text is less than the other.
        int operator()(const KString& a, const KString& b) const { return a < b ? -1 : (b < a ? 1 : 0); }
    };

    KZelUIBuilder();
    KZelUIBuilder(const KZelUIBuilder& other);
    KZelUIBuilder& operator=(const KZelUIBuilder& other);
    /// The instances made stay alive.
    virtual ~KZelUIBuilder();

    /// The UI of object under root, by the definition; null when root already carries an
    /// instance of this builder or memory runs out.
    KZelUIInstance* Build(const KZelUIObject& definition, const KZelObject& object, KZelUINode& root);
    /// Disposes of every node below the instance's root (the root stays the host's) and of
    /// the instance; nothing for an instance this builder does not hold.
    void Destroy(KZelUIInstance* instance);

protected:
    /// The property entered under key during the current Build; invalid when there is none.
    /// The first argument is not consulted.
    KZelProperty FindProperty(KZelProperty ignored, const KString& key);
    /// Nodes below node for the widgets of the definition, bound under prefix.
    void RecursiveBuild(const KZelUIObject& definition, const KZelObject& object, KZelUINode& node, KString prefix);

private:
    struct KPropertyMap;

    /// The properties reachable from property, by hierarchical key under prefix; the first
    /// property entered under a key stays.
    void CreatePropertyMap(KZelProperty property, const KString& prefix);
    void ClearPropertyMap();
    /// Binds the node to the property entered under key.
    virtual void BindProperty(const KString& key, const KZelObject& object, KZelUINode& node);

    KArrayTemplate<KZelUIInstance*> mInstances;
    KPropertyMap* mPropertyMap;
};

} // namespace zelsdk_2012_0

#endif
