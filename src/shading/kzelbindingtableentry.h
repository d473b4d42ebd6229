#ifndef ZEL_SHADING_KZELBINDINGTABLEENTRY_H
#define ZEL_SHADING_KZELBINDINGTABLEENTRY_H

#include "core/kstring.h"

namespace zelsdk_2012_0 {

/// One entry of a binding table: a source text tied to a destination text, each side with the
/// name of its kind ("KZelPropertyEntry", "ZelSemanticEntry", ...). The entry only stores
/// texts; it never resolves them.
class KZelBindingTableEntry
{
public:
    /// The kind of both sides of a new entry.
    static constexpr const char* sUnknownEntryType = "ZelUnknownEntry";

    KZelBindingTableEntry() : mSourceType(sUnknownEntryType), mDestinationType(sUnknownEntryType), mUserData(nullptr)
    {
    }
    KZelBindingTableEntry(const KZelBindingTableEntry& other) = default;
    KZelBindingTableEntry& operator=(const KZelBindingTableEntry& other) = default;
    ~KZelBindingTableEntry() = default;

    /// Null sets the empty text. A text read stays valid until its side is set again.
    void SetSource(const char* source) { mSource = source; }
    const char* GetSource() const { return mSource.Buffer(); }
    void SetDestination(const char* destination) { mDestination = destination; }
    const char* GetDestination() const { return mDestination.Buffer(); }
    /// The kind of the source side (true) or of the destination side (false).
    void SetEntryType(const char* type, bool asSource) { (asSource ? mSourceType : mDestinationType) = type; }
    const char* GetEntryType(bool asSource) const { return (asSource ? mSourceType : mDestinationType).Buffer(); }

    /// The caller's pointer, copied with the entry; never followed.
    void* GetUserDataPtr() { return mUserData; }
    const void* GetUserDataPtr() const { return mUserData; }
    void SetUserDataPtr(void* data) { mUserData = data; }

private:
    KString mSource;
    KString mDestination;
    KString mSourceType;
    KString mDestinationType;
    void* mUserData;
};

} // namespace zelsdk_2012_0

#endif
