/*
 * Shows, hides, enables or disables parts of a built UI tree according to the value of another
 * widget's property. The bind functor reads a rule from a node's attributes or from its place in
 * the tree, builds a condition on the tested node's property, wraps it in a visibility or
 * activation dependency and registers that with the tested node. Applying a dependency tests its
 * condition and passes the outcome to the views of the target's whole subtree. Ownership forms a
 * chain from tested node to dependency to condition, and the last two live in storage from the
 * allocation hooks, so they end through Destroy and not through delete.
 */
#include "assets/kzeldependency.h"

#include "assets/kzeluiinstance.h"
#include "assets/kzeluinode.h"
#include "assets/kzeluiobject.h"
#include "core/kzelmemoryallocator.h"
#include "object/zeltypes.h"

#include <new>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// The type tag Test passes along when it reads a property into a T. It has to match T, since the
// value is written into a variable of that type; types without a specialization get eZelTypeNone.
template <typename T>
constexpr EZelType kValueType = eZelTypeNone;
template <>
constexpr EZelType kValueType<bool> = eZelTypeBool;
template <>
constexpr EZelType kValueType<int> = eZelTypeInt;
template <>
constexpr EZelType kValueType<float> = eZelTypeFloat;

// Calls apply on the node and then on every node below it, a node before its children and
// the children first to last; the walk keeps its own stack.
template <typename Apply>
void ForSubtree(KZelUINode& top, Apply apply)
{
    std::vector<KZelUINode*> pending{&top};
    while (!pending.empty()) {
        KZelUINode* node = pending.back();
        pending.pop_back();
        apply(*node);
        const KArrayTemplate<KZelUINode*>& children = node->GetChildren();
        // Pushed last to first because the stack returns the latest entry: with children A and B,
        // B goes in before A, so A and everything below it are handled before B.
        for (int i = children.GetCount() - 1; i >= 0; --i)
            pending.push_back(children[i]);
    }
}

const char* KindOf(const KZelUINode& node)
{
    // A node without a definition gets the empty name, which matches none of the kinds asked for,
    // so callers need no separate check.
    const KZelUIObject* definition = node.GetUIDefinition();
    return definition ? definition->GetRuntimeClassId().GetName() : "";
}

bool IsKind(const KZelUINode& node, const char* kind) { return KString(KindOf(node)) == kind; }

// Whether name, at its first occurrence in the '|'-separated list, stands as a whole item.
bool FirstOccurrenceIsItem(const KString& list, const KString& name)
{
    const int at = list.Find(name.Buffer());
    if (at < 0)
        return false;
    // For the list "a|bc" and the name "bc", at is 2 and end is 4, the length of the list, with
    // '|' just before: a whole item. For the name "b", end is 3 and the character there is 'c', so
    // it is not.
    const size_t end = static_cast<size_t>(at) + name.GetLen();
    return (at == 0 || list[at - 1] == '|') && (end == list.GetLen() || list[static_cast<int>(end)] == '|');
}

// The dependency takes the condition, also when there is no storage for it.
void* DependencyStorage(size_t size, KZelCondition* condition)
{
    // Because the condition is disposed of on failure, a caller of Create has given it up whether
    // it gets a dependency or null, and must not destroy it again.
    void* block = ZelSdkMalloc(size);
    if (!block && condition)
        condition->Destroy();
    return block;
}

// The counterpart of the placement new in the Create functions. The destructor runs first and
// disposes of the condition, then the block returns to the hooks it came from; delete would hand
// it to a different allocator.
template <typename Dependency>
void DestroyDependency(Dependency* dependency)
{
    dependency->~Dependency();
    ZelSdkFree(dependency);
}

} // namespace

KZelCondition::~KZelCondition() = default;

void* KZelCondition::AllocateFromZel(size_t size) { return ZelSdkMalloc(size); }

void KZelCondition::DeallocateFromZel(void* block) { ZelSdkFree(block); }

template <typename T>
KZelCondition* KZelPropertyValueCondition<T>::Create(const KZelProperty& property, T value, bool negate)
{
    void* block = AllocateFromZel(sizeof(KZelPropertyValueCondition));
    return block ? new (block) KZelPropertyValueCondition(property, value, negate) : nullptr;
}

template <typename T>
KZelPropertyValueCondition<T>::KZelPropertyValueCondition(const KZelProperty& property, T value, bool negate)
    : mProperty(property), mNegate(negate)
{
    // The first accepted value goes into the same list that AddAlternativeValue extends, so Test
    // treats them all alike.
    mValues.Add(value);
}

template <typename T>
KZelPropertyValueCondition<T>::~KZelPropertyValueCondition()
{
    mValues.Clear();
}

template <typename T>
bool KZelPropertyValueCondition<T>::Test()
{
    if (!mProperty.IsValid())
        return false;
    T value{};
    bool found = false;
    // A value that cannot be read leaves found false, so the plain condition fails and the negated
    // one holds. With accepted values 0 and 2, a value of 1 gives false, or true when negated.
    // Floats are compared exactly, without a tolerance.
    if (mProperty.Get(&value, kValueType<T>)) {
        for (int i = 0; i < mValues.GetCount() && !found; ++i)
            found = mValues[i] == value;
    }
    return mNegate ? !found : found;
}

template <typename T>
void KZelPropertyValueCondition<T>::Destroy()
{
    this->~KZelPropertyValueCondition();
    DeallocateFromZel(this);
}

// The member functions are defined only in this source, and the header declares these three
// instantiations extern. A condition on another type needs its own line here and its own
// kValueType.
template class KZelPropertyValueCondition<bool>;
template class KZelPropertyValueCondition<int>;
template class KZelPropertyValueCondition<float>;

KZelDependency::~KZelDependency()
{
    if (mCondition)
        mCondition->Destroy();
}

bool KZelDependency::Holds(bool expected) const
{
    // A missing condition counts as a false outcome, so the answer is then true when false is
    // expected.
    const bool outcome = mCondition && mCondition->Test();
    return expected ? outcome : !outcome;
}

KZelDependency* KZelVisibilityDependency::Create(KZelUINode& node, KZelCondition* condition, bool expected)
{
    void* block = DependencyStorage(sizeof(KZelVisibilityDependency), condition);
    return block ? new (block) KZelVisibilityDependency(node, condition, expected) : nullptr;
}

void KZelVisibilityDependency::Apply()
{
    // Tested once, before the walk, so that the whole subtree gets the same answer.
    const bool visible = Holds(mExpected);
    ForSubtree(GetNode(), [visible](KZelUINode& node) {
        if (KZelUIView* view = node.GetView())
            view->SetVisible(visible);
    });
    // Has to follow the walk: the walk gives one state to every view below the node, including
    // those the node's own dependencies govern, and updating these last lets their outcome stand.
    GetNode().UpdateDependencies();
}

void KZelVisibilityDependency::Destroy() { DestroyDependency(this); }

KZelDependency* KZelActivationDependency::Create(KZelUINode& node, KZelCondition* condition, bool expected)
{
    void* block = DependencyStorage(sizeof(KZelActivationDependency), condition);
    return block ? new (block) KZelActivationDependency(node, condition, expected) : nullptr;
}

void KZelActivationDependency::Apply()
{
    // Only the enabled state changes here; a view keeps its visibility. The order of the steps
    // matters for the same reason as in the visibility dependency.
    const bool enabled = Holds(mExpected);
    ForSubtree(GetNode(), [enabled](KZelUINode& node) {
        if (KZelUIView* view = node.GetView())
            view->SetEnabled(enabled);
    });
    GetNode().UpdateDependencies();
}

void KZelActivationDependency::Destroy() { DestroyDependency(this); }

KZelCondition* KZelDependencyBindFunctor::CreateDependencyCondition(const KZelUINode& tested, const KZelUINode& rule)
{
    const KString required = rule.RetreiveAttribute("requires");
    const bool negate = rule.RetreiveAttribute("not") == "true";
    const KZelProperty& property = tested.GetProperty();
    // Only the exact text "true" asks for true; any other text asks for false. Requiring "true"
    // with "not" set to "true" gives a condition that holds while the value reads false.
    if (IsKind(tested, "KZelUIWidgetBoolean"))
        return KZelPropertyValueCondition<bool>::Create(property, required == "true", negate);
    if (IsKind(tested, "KZelUIWidgetChooseList")) {
        KZelCondition* condition = nullptr;
        const KArrayTemplate<KZelUINode*>& choices = tested.GetChildren();
        for (int i = 0; i < choices.GetCount(); ++i) {
            // The value of a choose list is the position of a choice. With choices A, B and C and
            // a requirement of "A|C", position 0 creates the condition and position 2 is added to
            // it, so it holds for 0 and 2. If no choice is named, the condition stays null and the
            // rule binds nothing.
            if (!FirstOccurrenceIsItem(required, choices[i]->GetName()))
                continue;
            if (!condition) {
                condition = KZelPropertyValueCondition<int>::Create(property, i, negate);
                if (!condition)
                    return nullptr;
            } else {
                // The downcast is valid because this branch is reached only with the int condition
                // created above in an earlier round of the loop.
                static_cast<KZelPropertyValueCondition<int>*>(condition)->AddAlternativeValue(i);
            }
        }
        return condition;
    }
    if (IsKind(tested, "KZelUIWidgetFloat") || IsKind(tested, "KZelUIWidgetFloatMenu") ||
        IsKind(tested, "KZelUIWidgetMappableFloat")) {
        double number = 0.0;
        zelCopyStr(number, required);
        // Narrowed to float to match the precision in which the property is read: the double 0.1
        // would not equal the float 0.1.
        return KZelPropertyValueCondition<float>::Create(property, static_cast<float>(number), negate);
    }
    return nullptr;
}

KZelCondition* KZelDependencyBindFunctor::CreateDependencyCondition(const KZelUINode& tested, const KZelUINode&,
                                                                    KString choiceName)
{
    if (!IsKind(tested, "KZelUIWidgetChooseList"))
        return nullptr;
    const KArrayTemplate<KZelUINode*>& choices = tested.GetChildren();
    for (int i = 0; i < choices.GetCount(); ++i)
        if (choices[i]->GetName() == choiceName)
            return KZelPropertyValueCondition<int>::Create(tested.GetProperty(), i, false);
    return nullptr;
}

void KZelDependencyBindFunctor::operator()(KZelUINode& node)
{
    KZelUINode* parent = node.GetParentNode();
    if (!parent)
        return;
    // An explicit rule: the widget named by "on" is tested, and the outcome acts on the rule's
    // parent, not on the rule node itself.
    if (IsKind(node, "KZelUIWidgetDependency")) {
        // A rule that names no widget tests nothing.
        if (!node.HasAttribute("on"))
            return;
        KZelUINode* tested = mInstance.FindNode(node.RetreiveAttribute("on"));
        if (!tested)
            return;
        KZelCondition* condition = CreateDependencyCondition(*tested, node);
        if (!condition)
            return;
        const KString otherwise = node.RetreiveAttribute("else");
        KZelDependency* dependency = nullptr;
        if (otherwise == "hidden") {
            dependency = KZelVisibilityDependency::Create(*parent, condition, true);
        } else if (otherwise == "disable") {
            dependency = KZelActivationDependency::Create(*parent, condition, true);
        } else {
            // No dependency has taken the condition at this point, so it still belongs to this
            // function and has to be released.
            condition->Destroy();
            return;
        }
        tested->RegisterDependency(dependency);
        return;
    }
    KZelUINode* grandparent = parent->GetParentNode();
    if (!grandparent || !IsKind(*parent, "KZelUIWidgetChoiceDetail"))
        return;
    // An implicit rule: the node sits in a choice detail whose "id" names one choice of the list
    // above it. The list is tested and the node itself is the target.
    KZelCondition* condition = CreateDependencyCondition(*grandparent, node, parent->RetreiveAttribute("id"));
    if (!condition)
        return;
    // With "fullyvisible" on the list, the details of choices not selected are disabled but not
    // hidden; without it they are hidden.
    KZelDependency* dependency = grandparent->HasAttribute("fullyvisible")
                                     ? KZelActivationDependency::Create(node, condition, true)
                                     : KZelVisibilityDependency::Create(node, condition, true);
    grandparent->RegisterDependency(dependency);
}

} // namespace zelsdk_2012_0
