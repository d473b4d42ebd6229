#ifndef ZEL_MANAGER_KZELUSERNOTIFICATION_H
#define ZEL_MANAGER_KZELUSERNOTIFICATION_H

#include "core/karraytemplate.h"
#include "core/kset.h"
#include "core/kstring.h"

namespace zelsdk_2012_0 {

class KZelLogFile;
class KZelMessageEmitter;
class KZelNode;
class KZelSdkManager;
class KZelUserNotification;

/// One notice: its class, a short name, a description and the details added to it, usually
/// names of the objects concerned. A muted entry stays out of the log and of filtered lists.
class AccumulatorEntry
{
public:
    /// Bits: a filter mask may combine them.
    enum AEClass : int
    {
        eAE_ERROR = 1,
        eAE_WARNING = 2,
        eAE_INFO = 4
    };

    /// The detail, when not empty, becomes the only detail.
    AccumulatorEntry(AEClass entryClass, const KString& name, const KString& description, KString detail = "",
                     bool muted = true);
    /// The mute flag, class, name and description, and unless skipDetails copies of the details.
    AccumulatorEntry(const AccumulatorEntry& other, bool skipDetails);
    ~AccumulatorEntry();
    // Nothing copies entries member by member: the details would be freed twice.
    AccumulatorEntry(const AccumulatorEntry&) = delete;
    AccumulatorEntry& operator=(const AccumulatorEntry&) = delete;

    AEClass GetClass() const { return mClass; }
    KString GetName() const { return mName; }
    KString GetDescription() const { return mDescription; }
    bool IsMuted() const { return mMute; }
    int GetDetailsCount() const { return mDetails.GetCount(); }
    /// Null outside 0 to count - 1.
    const KString* GetDetail(int index) const;

private:
    friend class KZelUserNotification;

    KArrayTemplate<KString*>& GetDetails() { return mDetails; }
    void Mute(bool muted) { mMute = muted; }
    /// False, with nothing added, when memory runs out.
    bool AddDetail(const KString& detail);

    bool mMute;
    AEClass mClass;
    KString mName;
    KString mDescription;
    KArrayTemplate<KString*> mDetails;
};

/// The notices an import, an export or a check raises for the user, kept under integer ids,
/// and written out as log lines when the client asks. Seven muted entries are predefined: six
/// of the bind-pose check and one for the messages of file readers and writers. The log file
/// lives in a folder only the user may enter, and is never opened through a link.
class KZelUserNotification
{
public:
    enum OutputSource : int
    {
        eAccumulatorEntry = 0,
        eSequencedDetails = 1
    };
    /// The predefined entries.
    enum AEid : int
    {
        eBindPoseInvalidObject = 0,
        eBindPoseInvalidRoot = 1,
        eBindPoseNotAllAncestorsNodes = 2,
        eBindPoseNotAllDeformingNodes = 3,
        eBindPoseNotAllAncestorsDefNodes = 4,
        eBindPoseRelativeMatrix = 5,
        eFileIONotification = 6
    };
    /// One detail as it came in: its entry and the detail's index there, -1 when it named no
    /// new detail.
    struct AESequence
    {
        AccumulatorEntry* mAE;
        int mDetailId;
    };

    /// The manager's notification, made and initialised when it has none (then it keeps the
    /// name and header given; otherwise they are ignored). Null when memory runs out.
    static KZelUserNotification* Create(KZelSdkManager* manager, const KString& logFileName,
                                        const KString& sessionDescription);
    /// Clears, destroys and forgets the manager's notification.
    static void Destroy(KZelSdkManager* manager);

    KZelUserNotification(KZelSdkManager* manager, const KString& logFileName, const KString& sessionDescription);
    virtual ~KZelUserNotification();
    KZelUserNotification(const KZelUserNotification&) = delete;
    KZelUserNotification& operator=(const KZelUserNotification&) = delete;

    /// Opens the log (a second call first releases the listener of the first), writes the
    /// header, and installs the seven predefined entries, muted.
    void InitAccumulator();
    /// Deletes every entry and detail and releases the log; nothing when not initialised.
    void ClearAccumulator();

    /// The first registration of an id fixes its entry; answers the id.
    int AddEntry(int id, const KString& name, const KString& description,
                 AccumulatorEntry::AEClass entryClass = AccumulatorEntry::eAE_WARNING);
    /// Unmutes the entry and appends a sequence item; answers its position, -1 for an id that
    /// is negative or not registered.
    int AddDetail(int entryId);
    int AddDetail(int entryId, KString detail);
    /// The node's name as detail.
    int AddDetail(int entryId, KZelNode* node);

    // -1, null or 0 when not initialised.
    int GetNbEntries() const;
    const AccumulatorEntry* GetEntry(int entryId) const;
    const AccumulatorEntry* GetEntryAt(int index) const;
    int GetNbDetails() const;
    /// The item's detail index, with its entry; -2 outside the sequence.
    int GetDetail(int index, const AccumulatorEntry*& entry) const;

    /// Every entry or sequence item (index -1) or one of them, to the extra devices and,
    /// unless extraDevicesOnly, to the log.
    bool Output(OutputSource source = eAccumulatorEntry, int index = -1, bool extraDevicesOnly = false);
    /// The entry of the id; false for an id that is not registered.
    bool OutputById(AEid id, OutputSource source = eAccumulatorEntry, bool extraDevicesOnly = false);
    /// A notice that is not stored.
    bool Output(const KString& name, const KString& description, AccumulatorEntry::AEClass entryClass,
                bool extraDevicesOnly = false);
    bool Output(class KZelUserNotificationFilteredIterator& iterator, bool extraDevicesOnly = false);

    /// The folder of the log: a folder of the user's own below the temporary folder.
    virtual void GetLogFilePath(KString& path);
    KString GetLogFileName() const { return mLogFileName; }
    void SetLogMessageEmitter(KZelMessageEmitter* emitter) { mLogMessageEmitter = emitter; }

protected:
    void ResetAccumulator();
    void ResetSequence();
    void SendToLog(OutputSource source, int index);
    void SendToLog(const AccumulatorEntry* entry, int detailIndex);

    // Hooks of subclasses; by default they do nothing and answer true.
    virtual bool PostTerminate() { return true; }
    virtual void AccumulatorInit() {}
    virtual void AccumulatorClear() {}
    virtual void OpenExtraDevices() {}
    virtual bool SendToExtraDevices(bool outputNow, const AccumulatorEntry* entry, int detailIndex);
    /// Each item's entry and detail index to the single-entry hook; true, calling nothing,
    /// unless outputNow.
    virtual bool SendToExtraDevices(bool outputNow, KArrayTemplate<AESequence*>& sequence);
    virtual bool SendToExtraDevices(bool outputNow, KArrayTemplate<AccumulatorEntry*>& entries);
    virtual void CloseExtraDevices() {}

private:
    AccumulatorEntry* Find(int entryId) const;
    /// Opens the log file in the private folder; false leaves the listener without a file.
    bool OpenLogFile();
    void ReleaseLogFile();

    KString mLogFileName;
    KZelLogFile* mLogFile = nullptr;
    KZelMessageEmitter* mLogMessageEmitter = nullptr;
    bool mInitialized = false;
    KString mSessionDescription;
    KSet mAccuHT{20};
    KArrayTemplate<AccumulatorEntry*> mAccu;
    KArrayTemplate<AESequence*> mSequence;
    KZelSdkManager* mSdkManager;
};

/// Copies of the unmuted entries (or sequence items) of a notification whose class is in the
/// mask, taken when it is made.
class KZelUserNotificationFilteredIterator
{
public:
    KZelUserNotificationFilteredIterator(KZelUserNotification& notification, int classMask,
                                         KZelUserNotification::OutputSource source =
                                             KZelUserNotification::eSequencedDetails,
                                         bool noDetail = true);
    virtual ~KZelUserNotificationFilteredIterator();
    KZelUserNotificationFilteredIterator(const KZelUserNotificationFilteredIterator&) = delete;
    KZelUserNotificationFilteredIterator& operator=(const KZelUserNotificationFilteredIterator&) = delete;

    int GetNbItems() const { return mFilteredAE.GetCount(); }
    void Reset() { mCrtIndex = -1; }
    AccumulatorEntry* First();
    AccumulatorEntry* Next();
    AccumulatorEntry* Previous();

protected:
    virtual void BuildFilteredList(KZelUserNotification& notification);

private:
    int mCrtIndex = -1;
    int mAEFilter;
    bool mNoDetail;
    KZelUserNotification::OutputSource mAESource;
    KArrayTemplate<AccumulatorEntry*> mFilteredAE;
};

} // namespace zelsdk_2012_0

#endif
