#include "assets/kzeluibuilder.h"

#include "assets/kzeldependency.h"
#include "assets/kzeluidefinition.h"
#include "assets/kzeluidefinitionbuilder.h"
#include "assets/kzeluiinstance.h"
#include "assets/kzeluinode.h"
#include "assets/kzeluiwidgetdefinition.h"
#include "object/kzelobject.h"

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

struct KZelUIBuilder::KPropertyMap
{
    std::map<KString, KZelProperty> mProperties;
};

namespace {

// Calls apply on the node and every node below it, a node before its children and the
// children first to last; the walk keeps its own stack.
template <typename Apply>
void ForEachPreOrder(KZelUINode& top, Apply&& apply)
{
    std::vector<KZelUINode*> pending{&top};
    while (!pending.empty()) {
        KZelUINode* node = pending.back();
        pending.pop_back();
        apply(*node);
        const KArrayTemplate<KZelUINode*>& children = node->GetChildren();
        for (int i = children.GetCount() - 1; i >= 0; --i)
            pending.push_back(children[i]);
    }
}

// The objects whose properties or widgets are being entered, each with the number of open
// levels that entered it: an object met again below itself would repeat without end.
class KObjectPath
{
public:
    bool Holds(const KZelObject* object) const { return mCounts.count(object) != 0; }
    void Enter(const KZelObject* object) { ++mCounts[object]; }
    void Leave(const KZelObject* object)
    {
        auto found = mCounts.find(object);
        if (found != mCounts.end() && --found->second == 0)
            mCounts.erase(found);
    }

private:
    std::map<const KZelObject*, int> mCounts;
};

// A source object of a root property belongs to that object alone when nothing else
// holds it.
bool BelongsAlone(const KZelObject& source)
{
    return source.GetDstPropertyCount() == 0 && source.GetDstObjectCount() <= 1;
}

KString IdOf(const KZelObject& widget)
{
    KString id;
    const KZelProperty property = widget.FindProperty("id", true);
    if (property.IsValid())
        property.Get(&id, eZelTypeString);
    return id;
}

} // namespace

void KZelScriptBindFunctor::operator()(KZelUINode& node)
{
    if (KZelUIInstance* instance = dynamic_cast<KZelUIInstance*>(&mListener))
        instance->Bind(static_cast<kzelevents::KZelEmitter&>(node), &KZelUIInstance::OnScriptEvent);
}

void KZelUIUpdateFunctor::operator()(KZelUINode& node)
{
    if (KZelUIInstance* instance = dynamic_cast<KZelUIInstance*>(&mListener))
        instance->Bind(static_cast<kzelevents::KZelEmitter&>(node), &KZelUIInstance::OnUpdateEvent);
}

KZelUIBuilder::KZelUIBuilder() : mPropertyMap(new KPropertyMap) {}

KZelUIBuilder::KZelUIBuilder(const KZelUIBuilder& other)
    : mInstances(other.mInstances), mPropertyMap(new KPropertyMap(*other.mPropertyMap))
{
}

KZelUIBuilder& KZelUIBuilder::operator=(const KZelUIBuilder& other)
{
    if (this != &other) {
        mInstances = other.mInstances;
        *mPropertyMap = *other.mPropertyMap;
    }
    return *this;
}

KZelUIBuilder::~KZelUIBuilder()
{
    delete mPropertyMap;
    mInstances.Clear();
}

KZelUIInstance* KZelUIBuilder::Build(const KZelUIObject& definition, const KZelObject& object, KZelUINode& root)
{
    for (int i = 0; i < mInstances.GetCount(); ++i)
        if (mInstances[i]->GetRootUINode() == &root)
            return nullptr;
    KZelUIInstance* instance = KZelUIInstance::Create(&root);
    if (!instance)
        return nullptr;
    if (mInstances.Add(instance) < 0) {
        instance->Destroy();
        return nullptr;
    }

    CreatePropertyMap(object.GetRootProperty(), KString());
    RecursiveBuild(definition, object, root, KString());
    ClearPropertyMap();

    KZelDependencyBindFunctor bindDependencies(*instance);
    ForEachPreOrder(root, bindDependencies);
    KZelScriptBindFunctor bindScripts(*instance);
    ForEachPreOrder(root, bindScripts);
    KZelUIUpdateFunctor bindUpdates(*instance);
    ForEachPreOrder(root, bindUpdates);
    ForEachPreOrder(root, KZelUpdateFunctor());
    return instance;
}

void KZelUIBuilder::Destroy(KZelUIInstance* instance)
{
    const int index = instance ? mInstances.Find(instance) : -1;
    if (index < 0)
        return;
    if (KZelUINode* root = instance->GetRootUINode())
        root->RecursiveDelete();
    mInstances.RemoveAt(index);
    instance->Destroy();
}

KZelProperty KZelUIBuilder::FindProperty(KZelProperty, const KString& key)
{
    const auto found = mPropertyMap->mProperties.find(key);
    return found != mPropertyMap->mProperties.end() && found->second.IsValid() ? found->second : KZelProperty();
}

void KZelUIBuilder::ClearPropertyMap() { mPropertyMap->mProperties.clear(); }

void KZelUIBuilder::BindProperty(const KString& key, const KZelObject& object, KZelUINode& node)
{
    const KZelProperty property = FindProperty(object.GetRootProperty(), key);
    if (property.IsValid())
        node.SetProperty(property);
}

void KZelUIBuilder::CreatePropertyMap(KZelProperty property, const KString& prefix)
{
    // One level per property or connected object being entered. The connected objects of a
    // property come first, then its children, each child's key entered after the child's
    // own level: so the first property entered under a key is the one that stays.
    struct Level
    {
        KZelProperty mProperty;
        KString mPrefix;
        const KZelObject* mEntered; // the connected object this level entered, or null
        int mSource = 0;
        int mSourceCount = 0;
        bool mSourcesDone = false;
        KZelProperty mChild;
        bool mChildStarted = false;
    };
    KObjectPath path;
    std::vector<Level> levels;
    const auto open = [&](const KZelProperty& opened, const KString& openedPrefix, const KZelObject* entered) {
        Level level;
        level.mProperty = opened;
        level.mPrefix = openedPrefix;
        level.mEntered = entered;
        level.mSourceCount = opened.GetSrcObjectCount(KZelObject::ClassId);
        if (entered)
            path.Enter(entered);
        levels.push_back(std::move(level));
    };
    if (!property.IsValid())
        return;
    open(property, prefix, property.IsRoot() ? property.GetZelObject() : nullptr);

    std::map<KString, KZelProperty>& map = mPropertyMap->mProperties;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (!level.mSourcesDone) {
            if (level.mSource >= level.mSourceCount) {
                level.mSourcesDone = true;
                continue;
            }
            KZelObject* source = level.mProperty.GetSrcObject(KZelObject::ClassId, level.mSource++);
            if (!source) {
                level.mSourcesDone = true;
                continue;
            }
            if ((level.mProperty.IsRoot() && !BelongsAlone(*source)) || path.Holds(source))
                continue;
            const KString sourcePrefix = level.mPrefix;
            open(source->GetRootProperty(), sourcePrefix, source);
            continue;
        }
        if (!level.mChildStarted) {
            level.mChildStarted = true;
            level.mChild = level.mProperty.GetChild();
        } else if (level.mChild.IsValid()) {
            map.emplace(level.mPrefix + level.mChild.GetName(), level.mChild);
            level.mChild = level.mChild.GetSibling();
        }
        if (level.mChild.IsValid()) {
            const KZelProperty child = level.mChild;
            const KString childPrefix = level.mPrefix + child.GetName() + KZelProperty::sHierarchicalSeparator;
            open(child, childPrefix, nullptr);
            continue;
        }
        if (level.mEntered)
            path.Leave(level.mEntered);
        levels.pop_back();
    }
}

void KZelUIBuilder::RecursiveBuild(const KZelUIObject& definition, const KZelObject& object, KZelUINode& node,
                                   KString prefix)
{
    // Two kinds of level: the widgets of a definition, built as children of a node; and,
    // once a widget's own nested widgets are built, the objects connected to its property,
    // whose UIs add further children to the widget's node. The walk keeps its own stack.
    struct Level
    {
        bool mConnected;
        const KZelUIObject* mDefinition;
        const KZelObject* mObject;
        KZelUINode* mNode;
        KString mPrefix;
        int mIndex = 0;
        int mCount = 0;
        KZelProperty mProperty;
        std::unique_ptr<KZelUIDefinitionBuilder> mBuilder;
    };
    // The definitions (widgets included) being built for each object, and the objects whose
    // UIs are open: either met again below itself would repeat without end.
    std::set<std::pair<const KZelObject*, const KZelObject*>> open;
    KObjectPath path;
    std::vector<Level> levels;
    const auto enterWidgets = [&](const KZelUIObject& built, const KZelObject& shown, KZelUINode& parent,
                                  const KString& keyPrefix) {
        Level level;
        level.mConnected = false;
        level.mDefinition = &built;
        level.mObject = &shown;
        level.mNode = &parent;
        level.mPrefix = keyPrefix;
        level.mCount = built.GetSrcObjectCount(KZelUIWidgetDefinition::ClassId);
        open.emplace(&built, &shown);
        path.Enter(&shown);
        levels.push_back(std::move(level));
    };
    enterWidgets(definition, object, node, prefix);

    while (!levels.empty()) {
        Level& level = levels.back();
        if (!level.mConnected) {
            if (level.mIndex >= level.mCount) {
                open.erase({level.mDefinition, level.mObject});
                path.Leave(level.mObject);
                levels.pop_back();
                continue;
            }
            KZelUIObject* widget = static_cast<KZelUIObject*>(
                level.mDefinition->GetSrcObject(KZelUIWidgetDefinition::ClassId, level.mIndex++));
            if (!widget || open.count({widget, level.mObject}))
                continue;
            const KString id = IdOf(*widget);
            KZelUINode* parent = level.mNode;
            KZelUINode* child = parent->CreateChildNode(parent);
            if (!child)
                continue;
            child->SetName(id);
            if (!parent->AdoptChildNode(child)) {
                child->DestroyNode();
                continue;
            }
            child->SetUIDefinition(widget);
            child->SetZelObject(level.mObject);
            const KString key = level.mPrefix + id;
            BindProperty(key, *level.mObject, *child);
            child->Build(*parent);

            const KZelObject* shown = level.mObject;
            const KString keyPrefix = level.mPrefix;
            Level connected;
            connected.mConnected = true;
            connected.mDefinition = nullptr;
            connected.mObject = shown;
            connected.mNode = child;
            connected.mPrefix = key;
            connected.mIndex = -1; // the property is looked up once the nested widgets stand
            levels.push_back(std::move(connected));
            enterWidgets(*widget, *shown, *child, keyPrefix);
            continue;
        }
        level.mBuilder.reset();
        if (level.mIndex < 0) {
            level.mProperty = FindProperty(level.mObject->GetRootProperty(), level.mPrefix);
            level.mCount = level.mProperty.IsValid() ? level.mProperty.GetSrcObjectCount(KZelObject::ClassId) : 0;
            level.mIndex = 0;
        }
        if (level.mIndex >= level.mCount) {
            levels.pop_back();
            continue;
        }
        KZelObject* source = level.mProperty.GetSrcObject(KZelObject::ClassId, level.mIndex++);
        if (!source) {
            level.mIndex = level.mCount;
            continue;
        }
        if (path.Holds(source))
            continue;
        level.mBuilder.reset(new KZelUIDefinitionBuilder);
        level.mBuilder->Build(*source);
        // An object whose UI document cannot be read adds no widgets.
        const KZelUIDefinition* built = level.mBuilder->GetUIDefinition();
        if (!built)
            continue;
        KZelUINode* child = level.mNode;
        const KString keyPrefix = level.mPrefix + KZelProperty::sHierarchicalSeparator;
        enterWidgets(*built, *source, *child, keyPrefix);
    }
}

} // namespace zelsdk_2012_0
