#ifndef ZEL_CORE_KDEBUG_H
#define ZEL_CORE_KDEBUG_H

#include "core/ktime.h"

#include <cstdint>

namespace zelsdk_2012_0 {

// ---- Assertions and error display --------------------------------------------------------

/// An assertion handler: source file, expression, line, message and a flag of the caller's.
typedef int (*KAssertStubFct)(const char* file, const char* expression, uint32_t line, const char* message,
                              bool flag);

/// The last registration wins; null unregisters.
void KRegisterAssertStubFct(KAssertStubFct handler);
KAssertStubFct KGetAssertStubFct();
/// The assertion report. This system produces none: it returns at once, and the registered
/// handler is not called.
void KAssertFailed(const char* file, const char* expression, uint32_t line, const char* message, bool* flag);

/// Shows the system's text for the calling thread's last error, titled "GetLastError (context)",
/// as one line on standard error. The title holds the first 240 characters of the context.
void ShowLastError(const char* context);

/// printf-style formatting (the "C" locale's numbers) written to standard output whole.
void KTraceFnc(const char* format, ...);
/// Takes the same arguments and does nothing.
void KTraceNoOp(const char* format, ...);

// ---- Timer trace -----------------------------------------------------------------------------

// An in-memory log of timed events for a profiling tool to read back by index. Events may be
// recorded from several threads at once; names are registered, and recording started and
// stopped, from one thread.

/// One recorded event.
struct KDebugTimeEvent
{
    KTime mStart;
    KTime mStop;
    int32_t mNameId;
    int32_t mLink;       // the end event of a begin event; -2 in an end event; else as recorded
    float mValues[3];
    char mTextArea[52];  // a copied text
    uint32_t mReserved;  // 0
    const char* mText;   // mTextArea, or the recorder's own text
};

/// Events the trace holds at most.
constexpr int kTimerTraceCapacity = 163840;
/// Names the trace holds at most, and their longest length.
constexpr int kTimerTraceMaxNames = 100;
constexpr int kTimerTraceMaxNameLength = 51;

/// Makes the event table on first use, forgets the events and starts recording.
void KTimerTrace_Start();
/// Stops recording; the events stay readable.
void KTimerTrace_Stop();
void KTimerTrace_Release();

/// The id of a name, added when new; 99 for every name once 100 are registered; -1 for a null
/// name. Names keep their first 51 characters (never a part of a UTF-8 character): a longer
/// name is stored and found by those.
int KTimerTrace_GetId(const char* name, bool unused = false);
int KTimerTrace_GetIdCount();
/// Null for an id that names nothing.
const char* KTimerTrace_GetIdName(int id);

/// Records an event and answers its index; -1 when recording is off, or when a text to copy is
/// longer than 51 characters. The call that finds the table full answers the capacity and stops
/// recording. A link naming an earlier event makes a pair: that event's link becomes the new
/// index and the new event's -2 (a link that names no earlier event becomes -1). Without copy,
/// the text must outlive the trace.
int KTimerTrace(int id, KTime start, KTime stop, int link, float a, float b, float c, const char* text, bool copy);
/// Records the formatted text ("C" locale numbers) as a copied text; when recording is off or
/// the table full, answers the event count minus 1.
int KTimerPrintf(int id, KTime start, KTime stop, int link, float a, float b, float c, const char* format, ...);
/// The number of events recorded, at most the capacity.
int KTimerTrace_GetEventCount();
/// Null for an index that is not a recorded event.
KDebugTimeEvent* KTimerTrace_GetEvent(int index);

} // namespace zelsdk_2012_0

#endif
