#ifndef ZEL_PLUGIN_HOST_KPROGRESS_H
#define ZEL_PLUGIN_HOST_KPROGRESS_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

/// The host's global progress display: begin, caption, step count, one step per item, end,
/// finish. Every call is recorded with the dialog script.
class KProgress
{
public:
    void Begin(const char* name);
    void SetCaption(const char* caption);
    void SetStepCount(int count);
    /// One step, with a caption of its own when given.
    void Step(const char* caption = nullptr);
    void End();
    void Finish();

    bool IsRunning() const { return mRunning; }
    int GetStepCount() const { return mStepCount; }
    int GetStepsDone() const { return mStepsDone; }
    const char* GetCaption() const { return mCaption.Buffer(); }
    /// The status text and the percentage shown under the caption.
    void SetText(const char* text) { mText = text; }
    const char* GetText() const { return mText.Buffer(); }
    void SetPercent(int percent) { mPercent = percent; }
    int GetPercent() const { return mPercent; }
    /// Idle, without caption or steps.
    void Reset();
    /// Ends a cancelled run.
    void Abort() { mRunning = false, ++mAborts; }
    int GetAbortCount() const { return mAborts; }

    /// Whether the user has pressed ESC to cancel what follows; it stays pressed until Reset.
    bool IsCancelRequested() const { return mCancelAfter >= 0 && mStepsSinceRequest >= mCancelAfter; }
    /// The user presses ESC once this many further steps are done (0: now).
    void RequestCancelAfterSteps(int steps) { mCancelAfter = steps, mStepsSinceRequest = 0; }

private:
    bool mRunning = false;
    int mStepCount = 0;
    int mStepsDone = 0;
    KString mCaption;
    KString mText;
    int mPercent = 0;
    int mCancelAfter = -1;
    int mStepsSinceRequest = 0;
    int mAborts = 0;
};

/// The global progress; the argument asks for the main one.
KProgress* KGetGlobalProgress(bool main);

#endif
