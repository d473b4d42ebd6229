/*
 * Collects numbered notifications and their details for a manager, then writes them to a log and
 * to hooks for extra devices. Create builds the object and fills it through InitAccumulator.
 * AddDetail unmutes an entry and appends an item to the sequence, which records the order of
 * reports. The Output methods call the device hooks first and then, unless told otherwise,
 * SendToLog, which passes lines to the message emitter that the log file listens to. The
 * accumulator owns the entries and sequence items only point to them, so the sequence is released
 * first.
 */
#include "manager/kzelusernotification.h"

#include "core/kdir.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzellogmsg.h"
#include "object/kzelmessage.h"
#include "platform/files.h"
#include "scene/kzelnode.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

struct PredefinedEntry
{
    AccumulatorEntry::AEClass mClass;
    const char* mName;
    const char* mDescription;
};

// InitAccumulator adds these with the row number as id, 0 to 6, so inserting or moving a row
// changes the ids of the rows it shifts.
const PredefinedEntry kPredefinedEntries[] = {
    {AccumulatorEntry::eAE_ERROR, "BindPose - Invalid BindPose", "This object is not a BindPose."},
    {AccumulatorEntry::eAE_ERROR, "BindPose - Invalid Argument", "The pRoot pointer is NULL."},
    {AccumulatorEntry::eAE_WARNING, "BindPose - Incomplete BindPose [nodes parents]",
     "The following parent and/or ancestor node(s) is/are not part of the BindPose definition."},
    {AccumulatorEntry::eAE_WARNING, "BindPose - Incomplete BindPose [link nodes]",
     "The following Link node(s) is/are not part of the BindPose definition."},
    {AccumulatorEntry::eAE_WARNING, "BindPose - Incomplete BindPose [link nodes parents]",
     "The following parent and/or ancestor node of the Link(s) is/are not part of the BindPose definition."},
    {AccumulatorEntry::eAE_WARNING, "BindPose - Mismatched Matrices",
     "The relative matrix of the following link(s) do not match the one stored in the BindPose definition."},
    {AccumulatorEntry::eAE_WARNING, "Reading or writing file.",
     "While reading or writing a file the following notifications have been raised."},
};

/// Seven characters each, so that the lines align.
const char* Tag(int entryClass)
{
    // The error bit is tested first, so a value with both the error and warning bits is tagged as
    // an error.
    if (entryClass & AccumulatorEntry::eAE_ERROR)
        return "ERROR  ";
    if (entryClass & AccumulatorEntry::eAE_WARNING)
        return "WARNING";
    if (entryClass & AccumulatorEntry::eAE_INFO)
        return "INFO   ";
    return "ERROR  ";
}

/// Details are names from files: a control character in one must not start a line of its own
/// in the log, nor may the log's own escapes (a backslash before "n" ends a line there, a
/// brace names a message value).
KString Escaped(const KString& detail)
{
    // A line feed comes out as the four characters \x0A and a backslash as \x5C, so a backslash in
    // the result is one written here.
    KString text;
    for (const char* c = detail.Buffer(); *c; ++c) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, pass through unchanged. As
        // negative char values they would fall below 0x20 and be escaped.
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '{') {
            text += "\\{";
        } else if (byte < 0x20 || byte == 0x7F || byte == '\\') {
            // Backslash, x, two hex digits and the terminating zero make five.
            char escape[5];
            std::snprintf(escape, sizeof(escape), "\\x%02X", byte);
            text += escape;
        } else {
            text += *c;
        }
    }
    return text;
}

/// A plain file name: the log never lands outside its folder.
bool IsPlainName(const KString& name)
{
    if (name.IsEmpty() || name == "." || name == "..")
        return false;
    // The last test also turns away names with two dots inside, such as a..b.
    return name.Find('/') < 0 && name.Find('\\') < 0 && name.Find("..") < 0;
}

KZelLogMsg* MessageOf(int entryClass, const char* line)
{
    // The kind follows the exact class value; the tag the first bit set.
    if (entryClass == AccumulatorEntry::eAE_WARNING)
        return KZelLogMsg::CreateWarningLogMsg(line, nullptr);
    if (entryClass == AccumulatorEntry::eAE_INFO)
        return KZelLogMsg::CreateInfoLogMsg(line, nullptr);
    return KZelLogMsg::CreateErrorLogMsg(line, nullptr);
}

// Sign extension keeps the mapping one to one: 5 stays 5 and -1 becomes 0xFFFFFFFFFFFFFFFF, so
// AddEntry and Find agree on negative ids too.
uint64_t Key(int id) { return static_cast<uint64_t>(static_cast<int64_t>(id)); }

} // namespace

// An empty detail is not stored, so an entry made without one starts with no details.
AccumulatorEntry::AccumulatorEntry(AEClass entryClass, const KString& name, const KString& description,
                                   KString detail, bool muted)
    : mMute(muted), mClass(entryClass), mName(name), mDescription(description)
{
    if (!detail.IsEmpty())
        AddDetail(detail);
}

// Details are copied into strings of the new entry's own, because each entry frees its details
// when it is destroyed; sharing the pointers would free them twice.
AccumulatorEntry::AccumulatorEntry(const AccumulatorEntry& other, bool skipDetails)
    : mMute(other.mMute), mClass(other.mClass), mName(other.mName), mDescription(other.mDescription)
{
    for (int i = 0; !skipDetails && i < other.mDetails.GetCount(); ++i)
        AddDetail(*other.mDetails.GetAt(i));
}

AccumulatorEntry::~AccumulatorEntry()
{
    for (int i = 0; i < mDetails.GetCount(); ++i)
        ZelSdkFreeObject(mDetails.GetAt(i));
}

const KString* AccumulatorEntry::GetDetail(int index) const
{
    return index >= 0 && index < mDetails.GetCount() ? mDetails.GetAt(index) : nullptr;
}

// The entry owns the copy once it is in the list. If the list can't take it, the copy is released
// and the details stay as they were.
bool AccumulatorEntry::AddDetail(const KString& detail)
{
    KString* copy = ZelSdkAllocObject<KString>(detail);
    if (copy && mDetails.Add(copy) >= 0)
        return true;
    ZelSdkFreeObject(copy);
    return false;
}

KZelUserNotification* KZelUserNotification::Create(KZelSdkManager* manager, const KString& logFileName,
                                                   const KString& sessionDescription)
{
    if (!manager)
        return nullptr;
    // A manager has one notification at a time: if it exists, the file name and description passed
    // here are ignored.
    if (KZelUserNotification* existing = manager->GetUserNotification())
        return existing;
    KZelUserNotification* notification =
        ZelSdkAllocObject<KZelUserNotification>(manager, logFileName, sessionDescription);
    if (!notification)
        return nullptr;
    // The accumulator is filled before the manager gets the pointer, so the init hooks run while
    // GetUserNotification still returns null.
    notification->InitAccumulator();
    manager->SetUserNotification(notification);
    return notification;
}

void KZelUserNotification::Destroy(KZelSdkManager* manager)
{
    KZelUserNotification* notification = manager ? manager->GetUserNotification() : nullptr;
    if (!notification)
        return;
    notification->ClearAccumulator();
    ZelSdkFreeObject(notification);
    manager->SetUserNotification(nullptr);
}

// Only stores its arguments; the entries, the log listener and the hooks wait for InitAccumulator,
// which Create calls next.
KZelUserNotification::KZelUserNotification(KZelSdkManager* manager, const KString& logFileName,
                                           const KString& sessionDescription)
    : mLogFileName(logFileName), mSessionDescription(sessionDescription), mSdkManager(manager)
{
}

KZelUserNotification::~KZelUserNotification()
{
    // Whoever skipped ClearAccumulator still gets everything back.
    ResetSequence();
    ResetAccumulator();
    ReleaseLogFile();
}

void KZelUserNotification::GetLogFilePath(KString& path)
{
    // With a 32-bit id of ten digits the text takes 7 + 10 + 1 characters and the terminating
    // zero, 19 of the 32 bytes.
    char user[32];
    std::snprintf(user, sizeof(user), "zelsdk-%u/", static_cast<unsigned>(platform::CurrentUserId()));
    path = kGetTempPath() + user;
}

// Needs mLogFile to exist, so InitAccumulator calls it after allocating the listener. A check that
// fails returns before SetFile, and the listener is then given no path.
bool KZelUserNotification::OpenLogFile()
{
    if (!IsPlainName(mLogFileName))
        return false;
    KString folder;
    GetLogFilePath(folder);
    if (folder.IsEmpty())
        return false;
    KString cleaned = KCleanPath(folder.Buffer());
    // The length test spares a lone slash, since stripping it would leave an empty path.
    while (cleaned.GetLen() > 1 && cleaned.Right(1) == "/")
        cleaned = cleaned.Left(cleaned.GetLen() - 1);
    // The folders above are made as usual; the log's own folder only for the user.
    KEnsureDirectoryExistance(cleaned.Buffer());
    if (!platform::EnsurePrivateFolder(cleaned.Buffer()))
        return false;
    const KString path = cleaned + "/" + mLogFileName;
    // Created here without following a link; inside a folder no one else may enter, the
    // listener's own open then meets the same file.
    std::FILE* check = platform::OpenPrivateFileForAppend(path.Buffer());
    if (!check)
        return false;
    std::fclose(check);
    mLogFile->SetFile(path.Buffer(), false);
    return true;
}

// The listener leaves the emitters before it is freed, as they would otherwise be left with a
// dangling reference. Without a listener this does nothing, so repeated calls are harmless.
void KZelUserNotification::ReleaseLogFile()
{
    if (!mLogFile)
        return;
    // The listener went to the manager's emitter; a client may have named another one since.
    if (mLogMessageEmitter)
        mLogMessageEmitter->RemoveListener(*mLogFile);
    if (mSdkManager && &mSdkManager->GetMessageEmitter() != mLogMessageEmitter)
        mSdkManager->GetMessageEmitter().RemoveListener(*mLogFile);
    ZelSdkFreeObject(mLogFile);
    mLogFile = nullptr;
}

void KZelUserNotification::InitAccumulator()
{
    // A second listener would write every line twice: the first one goes.
    ReleaseLogFile();
    if (!mLogFileName.IsEmpty()) {
        mLogFile = ZelSdkAllocObject<KZelLogFile>();
        if (mLogFile) {
            OpenLogFile();
            mLogMessageEmitter = mSdkManager ? &mSdkManager->GetMessageEmitter() : nullptr;
            if (mLogMessageEmitter) {
                mLogMessageEmitter->AddListener(*mLogFile);
                // Sent right after the listener joins, so the session description precedes the
                // notifications of this session in the log.
                if (KZelLogMsg* header = KZelLogMsg::CreateInfoLogMsg(mSessionDescription.Buffer(), nullptr))
                    mLogMessageEmitter->LogMessage(header);
            }
        }
    }
    // Starts again from empty lists: a second call drops the entries and details gathered since
    // the first.
    ResetSequence();
    ResetAccumulator();
    for (int id = 0; id < static_cast<int>(sizeof(kPredefinedEntries) / sizeof(kPredefinedEntries[0])); ++id) {
        const PredefinedEntry& entry = kPredefinedEntries[id];
        AddEntry(id, entry.mName, entry.mDescription, entry.mClass);
    }
    // The hooks run once the predefined entries are in, so an entry they add under a taken id,
    // such as 3, leaves the predefined one in place.
    AccumulatorInit();
    OpenExtraDevices();
    // The methods that read or output entries check this flag; AddEntry and AddDetail don't, so
    // the hooks above can already use them.
    mInitialized = true;
}

void KZelUserNotification::ClearAccumulator()
{
    if (!mInitialized)
        return;
    // These two hooks run while entries and details can still be read. PostTerminate runs when
    // they are gone, but before the flag drops.
    CloseExtraDevices();
    AccumulatorClear();
    ResetSequence();
    ResetAccumulator();
    // The emitter is forgotten only together with a log file; one that a client named for a
    // session without a file stays set.
    if (mLogFile) {
        ReleaseLogFile();
        mLogMessageEmitter = nullptr;
    }
    PostTerminate();
    mInitialized = false;
}

void KZelUserNotification::ResetAccumulator()
{
    // The list and the table hold the same pointers, so freeing through one is enough and freeing
    // through both would release each entry twice.
    for (int i = 0; i < mAccuHT.GetCount(); ++i)
        ZelSdkFreeObject(reinterpret_cast<AccumulatorEntry*>(mAccuHT.GetFromIndex(i)));
    mAccu.Clear();
    mAccuHT.Clear();
}

void KZelUserNotification::ResetSequence()
{
    for (int i = 0; i < mSequence.GetCount(); ++i)
        ZelSdkFreeObject(mSequence.GetAt(i));
    mSequence.Clear();
}

AccumulatorEntry* KZelUserNotification::Find(int entryId) const
{
    int index = -1;
    const uint64_t entry = mAccuHT.Get(Key(entryId), &index);
    // Judged by the index, since the returned value means something only when the id was found.
    return index >= 0 ? reinterpret_cast<AccumulatorEntry*>(entry) : nullptr;
}

// Returns the id whether or not an entry was added, so only a lookup tells if it exists. An id
// already in use keeps its first name, description and class.
int KZelUserNotification::AddEntry(int id, const KString& name, const KString& description,
                                   AccumulatorEntry::AEClass entryClass)
{
    if (Find(id))
        return id;
    // Created muted, so SendToLog passes over it until AddDetail reports something for it.
    AccumulatorEntry* entry = ZelSdkAllocObject<AccumulatorEntry>(entryClass, name, description, KString(), true);
    if (!entry)
        return id;
    if (mAccu.Add(entry) < 0) {
        ZelSdkFreeObject(entry);
        return id;
    }
    // If the table can't take the entry, the list gives it up too; the last pointer is the one
    // just added.
    if (!mAccuHT.Add(Key(id), reinterpret_cast<uint64_t>(entry))) {
        mAccu.RemoveLast();
        ZelSdkFreeObject(entry);
    }
    return id;
}

int KZelUserNotification::AddDetail(int entryId) { return AddDetail(entryId, KString()); }

int KZelUserNotification::AddDetail(int entryId, KZelNode* node)
{
    // A null node gives an empty string, which counts as a report without a detail.
    return AddDetail(entryId, KString(node ? node->GetName() : ""));
}

// Returns the position in the sequence, not the detail's index in its entry, or -1 on failure.
// Reporting A, B and A again for a fresh entry stores two details, and the three items carry the
// detail indices 0, 1 and -1.
int KZelUserNotification::AddDetail(int entryId, KString detail)
{
    AccumulatorEntry* entry = entryId >= 0 ? Find(entryId) : nullptr;
    if (!entry)
        return -1;
    // Even a report with an empty detail lifts the mute, so the entry itself gets logged.
    entry->Mute(false);
    int detailIndex = -1;
    if (!detail.IsEmpty()) {
        bool present = false;
        for (int i = 0; i < entry->GetDetailsCount() && !present; ++i)
            present = *entry->GetDetail(i) == detail;
        if (!present && entry->AddDetail(detail))
            detailIndex = entry->GetDetailsCount() - 1;
    }
    // The item borrows the entry, which lives until ResetAccumulator.
    AESequence* item = ZelSdkAllocObject<AESequence>(AESequence{entry, detailIndex});
    if (!item)
        return -1;
    const int position = mSequence.Add(item);
    if (position < 0)
        ZelSdkFreeObject(item);
    return position;
}

// -1 tells an accumulator that is not initialized from an empty one, which gives 0.
int KZelUserNotification::GetNbEntries() const { return mInitialized ? mAccu.GetCount() : -1; }

const AccumulatorEntry* KZelUserNotification::GetEntry(int entryId) const
{
    return mInitialized ? Find(entryId) : nullptr;
}

const AccumulatorEntry* KZelUserNotification::GetEntryAt(int index) const
{
    return mInitialized && index >= 0 && index < mAccu.GetCount() ? mAccu.GetAt(index) : nullptr;
}

int KZelUserNotification::GetNbDetails() const { return mInitialized ? mSequence.GetCount() : -1; }

// Gives 0 with a null entry when not initialized, -2 with a null entry for an index out of range,
// and otherwise the item's detail index, where -1 means it has none of its own. As 0 is also a
// valid detail index, check the entry first.
int KZelUserNotification::GetDetail(int index, const AccumulatorEntry*& entry) const
{
    entry = nullptr;
    if (!mInitialized)
        return 0;
    if (index < 0 || index >= mSequence.GetCount())
        return -2;
    entry = mSequence.GetAt(index)->mAE;
    return mSequence.GetAt(index)->mDetailId;
}

void KZelUserNotification::SendToLog(const AccumulatorEntry* entry, int detailIndex)
{
    if (!mInitialized || !entry || entry->IsMuted())
        return;
    // For a warning named N with description D and details a and b, a detail index of -1 gives
    // "[WARNING] N - D a b", while index 1 gives "[WARNING] N - D b".
    KString line = KString("[") + Tag(entry->GetClass()) + "] " + entry->GetName() + " - " + entry->GetDescription();
    if (detailIndex == -1) {
        for (int i = 0; i < entry->GetDetailsCount(); ++i)
            line += KString(" ") + Escaped(*entry->GetDetail(i));
    } else if (const KString* detail = entry->GetDetail(detailIndex)) {
        line += KString(" ") + Escaped(*detail);
    }
    if (!mLogMessageEmitter)
        return;
    if (KZelLogMsg* message = MessageOf(entry->GetClass(), line.Buffer()))
        mLogMessageEmitter->LogMessage(message);
}

void KZelUserNotification::SendToLog(OutputSource source, int index)
{
    if (!mInitialized || index < -1)
        return;
    if (source == eAccumulatorEntry) {
        // One loop serves both cases: -1 runs from 0 to the end, while 2 starts at 2 and stops
        // when i reaches 3. An index past the end makes no pass.
        for (int i = index == -1 ? 0 : index; i < mAccu.GetCount() && (index == -1 || i == index); ++i)
            SendToLog(mAccu.GetAt(i), -1);
    } else if (source == eSequencedDetails) {
        for (int i = index == -1 ? 0 : index; i < mSequence.GetCount() && (index == -1 || i == index); ++i) {
            const AESequence* item = mSequence.GetAt(i);
            if (item->mDetailId < item->mAE->GetDetailsCount())
                SendToLog(item->mAE, item->mDetailId);
        }
    }
}

// Sends nothing and reports success, which the two overloads below would pass on, as they do for
// an empty list.
bool KZelUserNotification::SendToExtraDevices(bool, const AccumulatorEntry*, int) { return true; }

bool KZelUserNotification::SendToExtraDevices(bool outputNow, KArrayTemplate<AESequence*>& sequence)
{
    if (!outputNow)
        return true;
    bool result = true;
    // The call stands left of the && so that a failure doesn't keep later items from being sent:
    // results of true, false and true give false after three calls.
    for (int i = 0; i < sequence.GetCount(); ++i)
        result = SendToExtraDevices(true, sequence.GetAt(i)->mAE, sequence.GetAt(i)->mDetailId) && result;
    return result;
}

bool KZelUserNotification::SendToExtraDevices(bool outputNow, KArrayTemplate<AccumulatorEntry*>& entries)
{
    if (!outputNow)
        return true;
    bool result = true;
    for (int i = 0; i < entries.GetCount(); ++i)
        result = SendToExtraDevices(true, entries.GetAt(i), -1) && result;
    return result;
}

// The result speaks for the devices alone, whatever happens in the log. An index past the end
// gives false and logs nothing.
bool KZelUserNotification::Output(OutputSource source, int index, bool extraDevicesOnly)
{
    if (!mInitialized || index < -1 || (source != eAccumulatorEntry && source != eSequencedDetails))
        return false;
    bool result = false;
    if (source == eAccumulatorEntry) {
        if (index == -1)
            result = SendToExtraDevices(true, mAccu);
        else if (index < mAccu.GetCount())
            result = SendToExtraDevices(true, mAccu.GetAt(index), -1);
    } else if (index == -1) {
        result = SendToExtraDevices(true, mSequence);
    } else if (index < mSequence.GetCount()) {
        const AESequence* item = mSequence.GetAt(index);
        result = item->mDetailId < item->mAE->GetDetailsCount() &&
                 SendToExtraDevices(true, item->mAE, item->mDetailId);
    }
    if (!extraDevicesOnly)
        SendToLog(source, index);
    return result;
}

bool KZelUserNotification::OutputById(AEid id, OutputSource source, bool extraDevicesOnly)
{
    if (!mInitialized || (source != eAccumulatorEntry && source != eSequencedDetails))
        return false;
    const AccumulatorEntry* entry = Find(id);
    // An unknown id names nothing to write: the hooks never see a null entry.
    if (!entry)
        return false;
    bool result = false;
    if (source == eAccumulatorEntry) {
        result = SendToExtraDevices(true, entry, -1);
    } else {
        for (int i = 0; i < mSequence.GetCount(); ++i) {
            const AESequence* item = mSequence.GetAt(i);
            // Comparing addresses is enough, because an id has one entry object and its items
            // point to it.
            if (item->mAE == entry && item->mDetailId < entry->GetDetailsCount())
                result = SendToExtraDevices(true, entry, item->mDetailId);
        }
    }
    if (!extraDevicesOnly)
        SendToLog(entry, -1);
    return result;
}

bool KZelUserNotification::Output(const KString& name, const KString& description,
                                  AccumulatorEntry::AEClass entryClass, bool extraDevicesOnly)
{
    if (!mInitialized)
        return false;
    // A temporary entry that stays out of the accumulator, so later outputs don't repeat it. It is
    // made unmuted because SendToLog skips muted ones.
    const AccumulatorEntry entry(entryClass, name, description, KString(), false);
    const bool result = SendToExtraDevices(true, &entry, -1);
    if (!extraDevicesOnly)
        SendToLog(&entry, -1);
    return result;
}

bool KZelUserNotification::Output(KZelUserNotificationFilteredIterator& iterator, bool extraDevicesOnly)
{
    AccumulatorEntry* item = iterator.GetNbItems() > 0 ? iterator.First() : nullptr;
    if (!item)
        return false;
    bool result = false;
    for (; item; item = iterator.Next()) {
        // One success is enough here, while in the list overloads one failure decides. The call
        // comes first so that the || can't skip an item.
        result = SendToExtraDevices(true, item, -1) || result;
        if (!extraDevicesOnly)
            SendToLog(item, -1);
    }
    iterator.Reset();
    return result;
}

KZelUserNotificationFilteredIterator::KZelUserNotificationFilteredIterator(
    KZelUserNotification& notification, int classMask, KZelUserNotification::OutputSource source, bool noDetail)
    : mAEFilter(classMask), mNoDetail(noDetail), mAESource(source)
{
    BuildFilteredList(notification);
}

KZelUserNotificationFilteredIterator::~KZelUserNotificationFilteredIterator()
{
    for (int i = 0; i < mFilteredAE.GetCount(); ++i)
        ZelSdkFreeObject(mFilteredAE.GetAt(i));
}

// Stores copies, so entries added or cleared later don't affect the iterator. If the notification
// is not initialized, its counts are -1, the loops don't run and the list stays empty.
void KZelUserNotificationFilteredIterator::BuildFilteredList(KZelUserNotification& notification)
{
    // Takes over the copy, which is freed with the iterator, or at once if the list can't hold it.
    auto keep = [this](AccumulatorEntry* copy) {
        if (copy && mFilteredAE.Add(copy) < 0)
            ZelSdkFreeObject(copy);
    };
    if (mAESource == KZelUserNotification::eAccumulatorEntry) {
        for (int i = 0; i < notification.GetNbEntries(); ++i) {
            const AccumulatorEntry* entry = notification.GetEntryAt(i);
            // Sharing one bit with the mask is enough, so a mask of the error and warning bits
            // lets both classes through.
            if ((entry->GetClass() & mAEFilter) != 0 && !entry->IsMuted())
                keep(ZelSdkAllocObject<AccumulatorEntry>(*entry, mNoDetail));
        }
    } else if (mAESource == KZelUserNotification::eSequencedDetails) {
        for (int i = 0; i < notification.GetNbDetails(); ++i) {
            const AccumulatorEntry* entry = nullptr;
            const int detailIndex = notification.GetDetail(i, entry);
            if (!entry || (entry->GetClass() & mAEFilter) == 0 || entry->IsMuted())
                continue;
            // A detail index of -1 gives null here and a copy without details; otherwise the copy
            // carries just the one detail of its item.
            const KString* detail = entry->GetDetail(detailIndex);
            keep(ZelSdkAllocObject<AccumulatorEntry>(entry->GetClass(), entry->GetName(), entry->GetDescription(),
                                                     detail ? *detail : KString(), false));
        }
    }
}

AccumulatorEntry* KZelUserNotificationFilteredIterator::First()
{
    if (mFilteredAE.GetCount() == 0)
        return nullptr;
    mCrtIndex = 0;
    return mFilteredAE.GetAt(0);
}

AccumulatorEntry* KZelUserNotificationFilteredIterator::Next()
{
    // The position may go one past the last item. With three items, Next from 2 moves to 3 and
    // returns null, further calls stay there, and Previous then returns item 2 again.
    if (mCrtIndex == -1 || mFilteredAE.GetCount() == 0 || mCrtIndex == mFilteredAE.GetCount())
        return nullptr;
    ++mCrtIndex;
    return mCrtIndex == mFilteredAE.GetCount() ? nullptr : mFilteredAE.GetAt(mCrtIndex);
}

AccumulatorEntry* KZelUserNotificationFilteredIterator::Previous()
{
    // Stepping back from item 0 leaves the position at -1, from where neither Previous nor Next
    // moves on; First starts over.
    if (mCrtIndex == -1 || mFilteredAE.GetCount() == 0)
        return nullptr;
    --mCrtIndex;
    return mCrtIndex < 0 ? nullptr : mFilteredAE.GetAt(mCrtIndex);
}

} // namespace zelsdk_2012_0
