#ifndef ZEL_IO_KZELIOSETTINGSENTRIES_H
#define ZEL_IO_KZELIOSETTINGSENTRIES_H
// Internal: not part of the interface.

// The tables from which the common and the format option groups of a settings tree are
// filled: one entry per group or option, added under its parent's path.

#include "core/kpointermap.h"
#include "object/kzeldatatype.h"
#include "object/kzelproperty.h"
#include "object/kzelpropertyentry.h"
#include "object/kzelpropertyhandle.h"
#include "object/zeltypes.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class KZelIOSettings;
class KZelSdkManager;

namespace ioentry {

// Display flags of the option tree.
constexpr uint32_t kNotSaved = ZelPropertyFlags::eZelNotSavable;
constexpr uint32_t kDisabled = ZelPropertyFlags::eZelUIDisabled;
constexpr uint32_t kBoolGroup = ZelPropertyFlags::eZelUIBoolGroup;
constexpr uint32_t kExpanded = ZelPropertyFlags::eZelUIExpanded;
constexpr uint32_t kPanel = ZelPropertyFlags::eZelUIPanel;
constexpr uint32_t kHidden = ZelPropertyFlags::eZelUIHidden;
/// The flags that come from the visible, savable and enabled arguments of creation.
constexpr uint32_t kCreationFlags = kHidden | kNotSaved | kDisabled;

struct Items
{
    const char* const* mTexts; // null: the plural names of KZelSystemUnit::sPredefinedUnits
    int mCount;
};

template <int N>
constexpr Items ItemsOf(const char* const (&texts)[N])
{
    return Items{texts, N};
}

/// An initial value, of the value type the option's data type stores.
struct Value
{
    EZelType mType; // eZelTypeNone: no initial value
    bool mBool;
    int mInt;
    double mDouble;
    const char* mText;
};

constexpr Value NoValue() { return Value{eZelTypeNone, false, 0, 0.0, nullptr}; }
constexpr Value Bool(bool value) { return Value{eZelTypeBool, value, 0, 0.0, nullptr}; }
constexpr Value Int(int value) { return Value{eZelTypeInt, false, value, 0.0, nullptr}; }
constexpr Value Index(int value) { return Value{eZelTypeEnum, false, value, 0.0, nullptr}; }
constexpr Value Double(double value) { return Value{eZelTypeDouble, false, 0, value, nullptr}; }
constexpr Value Text(const char* value) { return Value{eZelTypeString, false, 0, 0.0, value}; }

/// One group or option: created under the node at parent (a full path; null for a root
/// group), and left with the display flags given.
struct Entry
{
    const char* mParent;
    const char* mName;
    bool mGroup;
    const KZelDataType* mType; // null: the data type registered under mTypeName
    const char* mTypeName;
    const char* mLabel;
    Value mValue;
    uint32_t mFlags;
    Items mItems;
    bool mUnitRange; // limits 0 and 1
};

constexpr Entry Group(const char* parent, const char* name, const char* label, uint32_t flags = 0)
{
    return Entry{parent, name, true, &DTString, nullptr, label, NoValue(), flags, Items{}, false};
}

constexpr Entry Option(const char* parent, const char* name, const KZelDataType& type, const char* label, Value value,
                       uint32_t flags = 0, Items items = Items{})
{
    return Entry{parent, name, false, &type, nullptr, label, value, flags, items, false};
}

/// An option of a data type the manager registers by name.
constexpr Entry Named(const char* parent, const char* name, const char* typeName, const char* label, Value value)
{
    return Entry{parent, name, false, nullptr, typeName, label, value, 0, Items{}, false};
}

/// How items already there are recognised when an entry's items are added again.
enum EItemMatch
{
    eItemExact,     ///< only an equal text is not added again
    eItemIgnoreCase ///< nor one that differs only in ASCII case
};

/// The parents that entries were added under while a settings object fills its tree on
/// creation, on the thread that fills it. Each entry asks for its parent by path, a few
/// hundred per tree, and a search walks every level of the path; the tables name a parent by
/// a text that lives as long as the fill, so a parent found once is known by the address of
/// its path. A node found by a path stays the node of that path while nodes are only added
/// under a name not yet used beside it, as the entries add them: any other change of the tree
/// (a fill adding or removing nodes itself) empties the memo.
class FillMemo
{
public:
    explicit FillMemo(KZelIOSettings& settings);
    ~FillMemo();
    FillMemo(const FillMemo&) = delete;
    FillMemo& operator=(const FillMemo&) = delete;

    /// Before adds: forgets what was found if the tree changed since the last End.
    static void Begin(KZelIOSettings& settings);
    /// The node at the path, as settings.GetProperty answers it; the path's text must stay as
    /// it is while the object fills.
    static KZelProperty Find(KZelIOSettings& settings, const char* path);
    /// After adds of nodes under names not yet used beside them, the only changes since
    /// Begin or Find.
    static void End(KZelIOSettings& settings);

private:
    void Sync();
    /// The memo of the settings object, if it is filling on this thread.
    static FillMemo* Of(const KZelIOSettings& settings);
    /// The family revision of the tree; 0 for a tree without a page.
    unsigned int Revision() const;

    KZelIOSettings& mSettings;
    FillMemo* mOuter; // the fill this one runs within, of another object
    unsigned int mRevision;
    KPointerMap<char, KZelPropertyHandle> mFound;
};

/// Adds the entry under its parent (which must exist; a root group needs none), or finds it
/// and sets it back to its initial value and flags. Answers the node, invalid when nothing
/// was added. manager serves the entries of a named data type.
KZelProperty AddEntry(KZelSdkManager* manager, KZelIOSettings& settings, const Entry& entry,
                      EItemMatch match = eItemExact);

template <int N>
void AddEntries(KZelSdkManager* manager, KZelIOSettings& settings, const Entry (&entries)[N],
                EItemMatch match = eItemExact)
{
    for (const Entry& entry : entries)
        AddEntry(manager, settings, entry, match);
}

} // namespace ioentry
} // namespace zelsdk_2012_0

#endif
