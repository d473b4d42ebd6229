#ifndef ZEL_MANAGER_KZELUSERNOTIFICATION_H
#define ZEL_MANAGER_KZELUSERNOTIFICATION_H

#include "core/karraytemplate.h"
#include "core/kstring.h"

namespace zelsdk_2012_0 {

class KZelSdkManager;

/// One notice for the user: a class, a short name, a description and its details.
class AccumulatorEntry
{
public:
    /// Bits, so that a mask selects several.
    enum AEClass : int
    {
        eAE_ERROR = 1,
        eAE_WARNING = 2,
        eAE_INFO = 4
    };

    /// A non-empty detail becomes the only one.
    AccumulatorEntry(AEClass entryClass, const KString& name, const KString& description, KString detail = "",
                     bool muted = true);
    /// Unless skipDetails, with copies of every detail.
    AccumulatorEntry(const AccumulatorEntry& other, bool skipDetails);
    virtual ~AccumulatorEntry();
    // A member-wise copy would free the details twice.
    AccumulatorEntry(const AccumulatorEntry&) = delete;
    AccumulatorEntry& operator=(const AccumulatorEntry&) = delete;

    AEClass GetClass() const { return mAEClass; }
    KString GetName() const { return mName; }
    KString GetDescription() const { return mDescr; }
    bool IsMuted() const { return mMute; }
    int GetDetailsCount() const { return mDetails.GetCount(); }
    /// Null outside the details.
    const KString* GetDetail(int index) const;

private:
    friend class KZelUserNotification;
    KArrayTemplate<KString*>& GetDetails() { return mDetails; }
    void Mute(bool muted) { mMute = muted; }
    /// False when memory runs out.
    bool AppendDetail(const KString& detail);

    bool mMute;
    AEClass mAEClass;
    KString mName;
    KString mDescr;
    KArrayTemplate<KString*> mDetails; // owned
};

/// The notices a read, a write or a check raises for the user, by entry id, and the order in
/// which their details came in. Entries 0 to 6 are predefined; readers and writers add their
/// texts to entry 6. Nothing here writes them out: the client asks for that when it wishes.
class KZelUserNotification
{
public:
    /// One detail as it came in: its entry and the detail's index there, or -1 when it names
    /// no single detail (empty, or already present).
    struct AESequence
    {
        AccumulatorEntry* mAE;
        int mDetailIndex;
    };

    /// The manager's notification, made and initialised when it has none; null when it
    /// cannot be allocated.
    static KZelUserNotification* Create(KZelSdkManager* manager, const KString& logFileName,
                                        const KString& sessionDescription);
    /// Clears, destroys and forgets the manager's notification.
    static void Destroy(KZelSdkManager* manager);

    KZelUserNotification(KZelSdkManager* manager, const KString& logFileName, const KString& sessionDescription);
    virtual ~KZelUserNotification();
    // A member-wise copy would free the entries twice.
    KZelUserNotification(const KZelUserNotification&) = delete;
    KZelUserNotification& operator=(const KZelUserNotification&) = delete;

    /// Starts over with the seven predefined entries, all muted.
    void InitAccumulator();
    /// Deletes every entry and detail; nothing when not initialised.
    void ClearAccumulator();

    /// The first registration of an id fixes its name, description and class; answers id.
    int AddEntry(int id, const KString& name, const KString& description, AccumulatorEntry::AEClass entryClass);
    /// Unmutes the entry and appends a sequence item; the item's position, or -1 for an
    /// unknown or negative id.
    int AddDetail(int id, KString detail);
    int AddDetail(int id);

    /// -1 when not initialised.
    int GetNbEntries() const;
    /// Null for an unknown id or when not initialised.
    const AccumulatorEntry* GetEntry(int id) const;
    /// By order of addition; null outside it or when not initialised.
    const AccumulatorEntry* GetEntryAt(int position) const;
    /// The number of sequence items; -1 when not initialised.
    int GetNbDetails() const;
    /// The item's detail index and entry; -2 outside the sequence, 0 (entry null) when not
    /// initialised.
    int GetDetail(int position, const AccumulatorEntry*& entry) const;

    KString GetLogFileName() const { return mLogFileName; }

protected:
    void ResetAccumulator();
    void ResetSequence();

private:
    int FindId(int id) const;

    KString mLogFileName;
    bool mInitialized;
    KString mSessionDescription;
    KArrayTemplate<int> mIds; // parallel to mAccuElements
    KArrayTemplate<AccumulatorEntry*> mAccuElements;
    KArrayTemplate<AESequence*> mAESequence;
    KZelSdkManager* mSdkManager;
};

} // namespace zelsdk_2012_0

#endif
