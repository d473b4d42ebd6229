/*
 * Keeps an assertion handler for others to fetch, prints error and trace text through the platform
 * layer, and records timed events into one fixed buffer. KTimerTrace_Start has to run first,
 * because it provides the buffer and opens the flag that KTimerTrace checks. Each recorded event
 * then claims an index from a shared atomic counter, and the readers use the same counter and
 * buffer. Event names live in a separate table that starting or stopping a trace leaves alone, so
 * ids stay valid from one trace to the next.
 */
#include "core/kdebug.h"

#include "core/kzelmemoryallocator.h"
#include "platform/clocale.h"
#include "platform/diagnostics.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace zelsdk_2012_0 {

namespace {

constexpr size_t kLongestContext = 240;
// One byte is held back for the terminating zero, which the strcpy in KTimerTrace relies on.
constexpr size_t kLongestEventText = sizeof(KDebugTimeEvent::mTextArea) - 1;

std::atomic<KAssertStubFct> sAssertHandler{nullptr};

std::atomic<bool> sRecording{false};
std::atomic<KDebugTimeEvent*> sEvents{nullptr};
// Counts claimed indexes, not stored events, so it can pass kTimerTraceCapacity.
std::atomic<int64_t> sEventCount{0};
std::mutex sStartLock;

std::mutex sNamesLock;
// Entries are never removed or moved, so a pointer from KTimerTrace_GetIdName stays good.
char sNames[kTimerTraceMaxNames][kTimerTraceMaxNameLength + 1];
std::atomic<int> sNameCount{0};

bool LongerThan(const char* text, size_t length) { return strnlen(text, length + 1) > length; }

// The length of the text kept in room for limit characters: the whole text when it fits, else
// cut at the limit, never inside a UTF-8 character.
size_t KeptLength(const char* text, size_t limit)
{
    size_t length = strnlen(text, limit + 1);
    if (length <= limit)
        return length;
    length = limit;
    // text[length] is the first byte dropped; while it is a continuation byte (10xxxxxx), the cut
    // would split a character. With limit 240 and a three-byte character at 239 to 241, the length
    // steps back to 239 and the whole character goes.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

} // namespace

// ---- Assertions and error display --------------------------------------------------------

void KRegisterAssertStubFct(KAssertStubFct handler) { sAssertHandler.store(handler); }

KAssertStubFct KGetAssertStubFct() { return sAssertHandler.load(); }

void KAssertFailed(const char*, const char*, uint32_t, const char*, bool*) {}

void ShowLastError(const char* context)
{
    const int number = platform::LastErrorNumber(); // before anything else can change it
    std::string title = "GetLastError (";
    if (context)
        title.append(context, KeptLength(context, kLongestContext));
    title += ")";
    platform::ShowMessageLine(title.c_str(), platform::ErrorNumberText(number).c_str());
}

void KTraceFnc(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const std::string text = platform::FormatCLocale(format, arguments);
    va_end(arguments);
    platform::WriteStandardOutput(text.data(), text.size());
}

void KTraceNoOp(const char*, ...) {}

// ---- Timer trace -----------------------------------------------------------------------------

void KTimerTrace_Start()
{
    // Keeps two simultaneous starts from each allocating a buffer.
    std::lock_guard<std::mutex> lock(sStartLock);
    KDebugTimeEvent* events = sEvents.load();
    if (!events) {
        events = static_cast<KDebugTimeEvent*>(ZelSdkMalloc(sizeof(KDebugTimeEvent) * kTimerTraceCapacity));
        sEvents.store(events);
    }
    // A restart reuses the buffer from index 0. The flag is raised last, and stays down if the
    // allocation failed, so a later start can try again.
    sEventCount.store(0);
    sRecording.store(events != nullptr);
}

void KTimerTrace_Stop() { sRecording.store(false); }

// The buffer is kept, so recorded events can still be read afterwards.
void KTimerTrace_Release() { sRecording.store(false); }

int KTimerTrace_GetId(const char* name, bool)
{
    if (!name)
        return -1;
    // A long name is stored cut, and looked for as it is stored, so that it keeps one id.
    const size_t length = KeptLength(name, kTimerTraceMaxNameLength);
    // Held over both the search and the insertion, so two threads cannot add the same name twice.
    std::lock_guard<std::mutex> lock(sNamesLock);
    const int count = sNameCount.load();
    if (count == kTimerTraceMaxNames)
        return kTimerTraceMaxNames - 1;
    // The zero check makes the match exact: looking for "Draw" must not find "DrawAll".
    for (int id = 0; id < count; ++id)
        if (std::strncmp(sNames[id], name, length) == 0 && sNames[id][length] == '\0')
            return id;
    std::memset(sNames[count], 0, sizeof sNames[count]);
    std::memcpy(sNames[count], name, length);
    // Raised only after the name is in place, because the readers take no lock.
    sNameCount.store(count + 1);
    return count;
}

int KTimerTrace_GetIdCount() { return sNameCount.load(); }

const char* KTimerTrace_GetIdName(int id) { return id >= 0 && id < sNameCount.load() ? sNames[id] : nullptr; }

int KTimerTrace(int id, KTime start, KTime stop, int link, float a, float b, float c, const char* text, bool copy)
{
    if (!sRecording.load())
        return -1;
    // Refused before an index is claimed, so an overlong text leaves no gap in the events.
    if (copy && text && LongerThan(text, kLongestEventText))
        return -1;
    // The atomic add gives concurrent callers different slots. The first index past the end turns
    // recording off.
    const int64_t index = sEventCount.fetch_add(1);
    if (index >= kTimerTraceCapacity) {
        sRecording.store(false);
        return static_cast<int>(std::min<int64_t>(index, INT32_MAX));
    }
    KDebugTimeEvent* events = sEvents.load();
    KDebugTimeEvent* event = new (&events[index]) KDebugTimeEvent();
    event->mStart = start;
    event->mStop = stop;
    event->mNameId = id;
    event->mReserved = 0;
    event->mValues[0] = a;
    event->mValues[1] = b;
    event->mValues[2] = c;
    // Links run forward: recording event 5 with link 2 sets event 2's mLink to 5 and marks event 5
    // with -2 as the target of an earlier one.
    if (link >= 0 && link < index) {
        events[link].mLink = static_cast<int32_t>(index);
        event->mLink = -2;
    } else {
        event->mLink = link >= 0 ? -1 : link; // an index not yet recorded names nothing
    }
    if (copy) {
        std::memset(event->mTextArea, 0, sizeof event->mTextArea);
        if (text)
            std::strcpy(event->mTextArea, text);
        event->mText = event->mTextArea;
    } else {
        // Only the pointer is kept, so the caller's text must outlive every reading of the event.
        event->mText = text;
    }
    return static_cast<int>(index);
}

int KTimerPrintf(int id, KTime start, KTime stop, int link, float a, float b, float c, const char* format, ...)
{
    // Checked before formatting, so a stopped or full trace costs no text work; the answer is then
    // the last claimed index, or -1 when there is none.
    const int64_t count = sEventCount.load();
    if (!sRecording.load() || count >= kTimerTraceCapacity)
        return static_cast<int>(std::min<int64_t>(count, INT32_MAX)) - 1;
    std::va_list arguments;
    va_start(arguments, format);
    const std::string text = platform::FormatCLocale(format, arguments);
    va_end(arguments);
    return KTimerTrace(id, start, stop, link, a, b, c, text.c_str(), true);
}

int KTimerTrace_GetEventCount()
{
    // Claims beyond the end stored nothing, so the count is capped to keep KTimerTrace_GetEvent
    // inside the buffer.
    return static_cast<int>(std::min<int64_t>(sEventCount.load(), kTimerTraceCapacity));
}

KDebugTimeEvent* KTimerTrace_GetEvent(int index)
{
    KDebugTimeEvent* events = sEvents.load();
    return events && index >= 0 && index < KTimerTrace_GetEventCount() ? &events[index] : nullptr;
}

} // namespace zelsdk_2012_0
