#include "assets/kzeluinode.h"

#include "assets/kzeldependency.h"
#include "assets/kzeluiobject.h"
#include "object/kzelobject.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// One update of dependencies on this thread. A dependency's Apply ends by updating the node
// it controls; while an update runs, that request joins it as a frame of its own instead of
// recursing, so a long chain of rules cannot exhaust the stack and the order stays depth
// first. A node already met in this update is not updated again.
struct KDependencyUpdate
{
    std::vector<std::pair<KZelUINode*, int>> mFrames;
    std::unordered_set<const KZelUINode*> mMet;
};

thread_local KDependencyUpdate* tUpdate = nullptr;

class KScopedUpdate
{
public:
    explicit KScopedUpdate(KDependencyUpdate& update) { tUpdate = &update; }
    ~KScopedUpdate() { tUpdate = nullptr; }
    KScopedUpdate(const KScopedUpdate&) = delete;
    KScopedUpdate& operator=(const KScopedUpdate&) = delete;
};

} // namespace

KZelUINode::~KZelUINode()
{
    ClearDependencies();
    mDependencies.Clear();
    AdoptView(nullptr);
}

void KZelUINode::SetProperty(KZelProperty property)
{
    mProperty = property;
    if (!mProperty.IsValid())
        return;
    if (KZelObject* owner = mProperty.GetZelObject())
        Bind(*owner, &KZelUINode::OnPropertyChanged);
}

KString KZelUINode::RetreiveAttribute(const char* name) const
{
    if (!mDefinition || !name)
        return KString();
    const KZelProperty attribute = mDefinition->FindProperty(name, true);
    KString value;
    if (!attribute.IsValid() || !attribute.Get(&value, eZelTypeString))
        return KString();
    return value;
}

void KZelUINode::AdoptView(KZelUIView* view)
{
    KZelUIView* former = mView;
    mView = view;
    if (former && former != view)
        former->Destroy();
}

void KZelUINode::RegisterDependency(KZelDependency* dependency)
{
    if (dependency && mDependencies.Add(dependency) < 0)
        dependency->Destroy();
}

void KZelUINode::UpdateDependencies()
{
    if (tUpdate) {
        if (tUpdate->mMet.insert(this).second)
            tUpdate->mFrames.emplace_back(this, 0);
        return;
    }
    KDependencyUpdate update;
    update.mMet.insert(this);
    update.mFrames.emplace_back(this, 0);
    const KScopedUpdate scope(update);
    while (!update.mFrames.empty()) {
        KZelUINode* node = update.mFrames.back().first;
        const int index = update.mFrames.back().second;
        if (index >= node->mDependencies.GetCount()) {
            update.mFrames.pop_back();
            continue;
        }
        ++update.mFrames.back().second;
        // May add frames: the reference to the top frame is not used past this point.
        node->mDependencies[index]->Apply();
    }
}

void KZelUINode::ClearDependencies()
{
    while (mDependencies.GetCount() > 0)
        mDependencies.RemoveAt(0)->Destroy();
}

void KZelUINode::OnPropertyChanged(const KZelObjectPropertyChanged* event)
{
    if (!event || !mView || event->GetProperty() != mProperty)
        return;
    UpdateDependencies();
    // A dependency's view may have let go of this node's view.
    if (mView)
        mView->UpdateProperty();
}

void KZelUINode::OnPaint(const KZelPaintEvent*) { ExecuteScript("OnPaint"); }

void KZelUINode::ExecuteScript(const char* attribute)
{
    const KString script = RetreiveAttribute(attribute);
    if (script.IsEmpty())
        return;
    Emit(KZelScriptEvent(&script, this));
}

KZelUIView::~KZelUIView() = default;

KString KZelUIView::GetName() const { return mParent ? mParent->RetreiveAttribute("id") : KString(); }

KString KZelUIView::GetLabel() const
{
    if (!mParent || !mParent->GetUIDefinition())
        return KString();
    const KString id = mParent->RetreiveAttribute("id");
    const KString label = mParent->RetreiveAttribute("label");
    return KString(mParent->GetUIDefinition()->Localize(id.Buffer(), label.Buffer()));
}

KString KZelUIView::Localized(const char* name) const
{
    if (!mParent || !mParent->GetUIDefinition())
        return KString();
    const KString key = mParent->RetreiveAttribute("id") + ":" + name;
    // RetreiveAttribute answers "" for a missing attribute, as the default asks.
    const KString fallback = mParent->RetreiveAttribute(name);
    return KString(mParent->GetUIDefinition()->Localize(key.Buffer(), fallback.Buffer()));
}

KString KZelUIView::GetToolTip() const { return Localized("tooltip"); }
KString KZelUIView::GetCaption() const { return Localized("caption"); }
KString KZelUIView::GetMinLabel() const { return Localized("minlabel"); }
KString KZelUIView::GetMaxLabel() const { return Localized("maxlabel"); }

void KZelShowFunctor::operator()(KZelUINode& node) const
{
    if (KZelUIView* view = node.GetView())
        view->SetVisible(true);
}

void KZelHideFunctor::operator()(KZelUINode& node) const
{
    if (KZelUIView* view = node.GetView())
        view->SetVisible(false);
}

void KZelEnabledFunctor::operator()(KZelUINode& node) const
{
    if (KZelUIView* view = node.GetView())
        view->SetEnabled(true);
}

void KZelDisabledFunctor::operator()(KZelUINode& node) const
{
    if (KZelUIView* view = node.GetView())
        view->SetEnabled(false);
}

} // namespace zelsdk_2012_0
