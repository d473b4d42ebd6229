#ifndef ZEL_OBJECT_KZELPROPERTYBINDINGS_H
#define ZEL_OBJECT_KZELPROPERTYBINDINGS_H
// Internal: not part of the interface.

#include "object/kzelproperty.h"

#include <memory>
#include <vector>

namespace zelsdk_2012_0 {

class KZelDataType;
class KZelObject;
class KZelPropertyPage;

/// The properties an object's members were bound to by name in the last pass over them, so
/// that the next pass (a reset) keeps them without a search. A binding is kept only while it
/// is what the search would find: the member still holds it, and nothing was added to or
/// removed from the object's property family since (the name cache trusts the same record).
/// A construction over a class default may also take the bindings that an earlier
/// construction over the same class default made, under the same conditions.
class KZelPropertyBindings
{
public:
    /// Opens a pass over the owner's members, in the order they are bound. A constructing
    /// pass runs in the owner's construction.
    void Begin(const KZelObject& owner, bool constructing);
    bool IsOpen() const { return mOpen; }
    /// Whether a pass opened now would keep the last pass's bindings.
    bool IsCurrent(const KZelObject& owner) const;
    /// The member's property: the one it was bound to at this place in the last pass while
    /// that binding is kept, else the owner's property of that name, made when missing (as
    /// KZelProperty::Create with the duplicate check). Outside a pass, always the search.
    KZelProperty Bind(KZelObject* owner, const KZelProperty& member, const KZelDataType& type, const char* name,
                      bool* wasFound);
    void End(const KZelObject& owner, bool constructing);
    /// Called when the owner's construction is over. When its pass was forced, the
    /// construction built the class default and moved the owner's properties up to it: they
    /// kept their ids and a search from the owner finds them there, so the pass's bindings
    /// stay and serve the class default's next instance.
    void KeepAfterClassDefaultBuilt(const KZelObject& owner);

    /// Drops what constructions recorded over a class default page that goes away.
    static void ForgetClassDefault(const KZelPropertyPage* page);

private:
    /// The id bound at a place; the ids stay shared with the class default's record, and
    /// with the other objects that took them, until one differs.
    void Record(size_t place, int id);
    void RecordForClassDefault(const KZelPropertyPage* classDefault) const;

    std::shared_ptr<std::vector<int>> mIds; // by place in the pass; -1 for one not made
    KZelPropertyPage* mPage = nullptr;
    unsigned int mRevision = 0;
    size_t mNext = 0;
    bool mOpen = false;
    bool mKeep = false;
    bool mTaken = false; // the bindings came from another construction: members are unbound
    bool mForced = false; // the last pass was a reset's or built the class default
};

} // namespace zelsdk_2012_0

#endif
