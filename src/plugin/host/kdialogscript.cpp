/*
 * Keeps one queue of scripted answers and one list of recorded calls for the whole process, both
 * behind a single mutex. The Answer... functions each build a KDialogAnswer and push it to the
 * back; Answer matches a dialog against the front, fills the call and records it. Scripts must
 * therefore queue answers in the order the dialogs will appear.
 */
#include "plugin/host/kdialogscript.h"

#include <deque>
#include <mutex>
#include <utility>

namespace {

struct Script
{
    std::mutex mLock;
    std::deque<KDialogAnswer> mAnswers;
    std::deque<KDialogCall> mCalls; // records keep their addresses
    KDialogScript::UnansweredHandler mUnanswered = nullptr;
};

Script& TheScript()
{
    // Made on first use, so it is ready even when called during the initialisation of other
    // statics.
    static Script script;
    return script;
}

void Push(const KDialogAnswer& answer)
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> hold(script.mLock);
    script.mAnswers.push_back(answer);
}

} // namespace

void KDialogScript::AnswerMessage(int button, bool checked)
{
    KDialogAnswer answer(KDialogKind::eMessage);
    answer.mButton = button;
    answer.mChecked = checked;
    Push(answer);
}

void KDialogScript::AnswerFile(const char* path, int filter)
{
    KDialogAnswer answer(KDialogKind::eFilePopup);
    answer.mAccept = true;
    answer.mPath = path;
    answer.mPaths.emplace_back(path);
    answer.mFilter = filter;
    Push(answer);
}

void KDialogScript::AnswerFiles(const std::vector<KString>& paths)
{
    KDialogAnswer answer(KDialogKind::eFilePopup);
    // An empty list acts as a cancel; the check below also keeps front() from being called on an
    // empty vector.
    answer.mAccept = !paths.empty();
    if (!paths.empty())
        answer.mPath = paths.front();
    answer.mPaths = paths;
    Push(answer);
}

// A new answer has mAccept false, and that alone makes it a cancel.
void KDialogScript::CancelFile() { Push(KDialogAnswer(KDialogKind::eFilePopup)); }

void KDialogScript::AnswerForm(bool accept)
{
    KDialogAnswer answer(KDialogKind::eForm);
    answer.mAccept = accept;
    Push(answer);
}

void KDialogScript::AnswerMenu(int item)
{
    KDialogAnswer answer(KDialogKind::eMenu);
    answer.mButton = item;
    Push(answer);
}

void KDialogScript::AnswerText(const char* text)
{
    KDialogAnswer answer(KDialogKind::eText);
    answer.mAccept = text != nullptr;
    answer.mPath = text;
    Push(answer);
}

int KDialogScript::GetPendingCount()
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> hold(script.mLock);
    return static_cast<int>(script.mAnswers.size());
}

int KDialogScript::GetCallCount()
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> hold(script.mLock);
    return static_cast<int>(script.mCalls.size());
}

const KDialogCall* KDialogScript::GetCall(int index)
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> hold(script.mLock);
    // The pointer is used after the lock is released. Appending to a deque does not move its
    // elements, so it stays valid through later calls, until Clear.
    return index >= 0 && index < static_cast<int>(script.mCalls.size()) ? &script.mCalls[static_cast<size_t>(index)]
                                                                        : nullptr;
}

void KDialogScript::Clear()
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> hold(script.mLock);
    // Pointers obtained from GetCall dangle after this. The unanswered handler stays set.
    script.mAnswers.clear();
    script.mCalls.clear();
}

void KDialogScript::SetUnansweredHandler(UnansweredHandler handler)
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> hold(script.mLock);
    script.mUnanswered = handler;
}

bool KDialogScript::Answer(KDialogCall& call)
{
    UnansweredHandler unanswered = nullptr;
    {
        Script& script = TheScript();
        std::lock_guard<std::mutex> hold(script.mLock);
        // Only the front is examined. If a form's answer is in front when a message asks, the
        // message goes unanswered and the form's answer stays, holding back everything behind it
        // until a form takes it.
        if (!script.mAnswers.empty() && script.mAnswers.front().mKind == call.mKind) {
            const KDialogAnswer answer = script.mAnswers.front();
            script.mAnswers.pop_front();
            call.mAnswered = true;
            // Messages and menus return the button number, the other kinds 1 or 0:
            // AnswerMessage(2) gives 2, AnswerForm(true) gives 1.
            call.mAnswer = call.mKind == KDialogKind::eMessage || call.mKind == KDialogKind::eMenu
                               ? answer.mButton
                               : (answer.mAccept ? 1 : 0);
            call.mPath = answer.mPath;
            if (call.mKind == KDialogKind::eFilePopup) {
                call.mPaths = answer.mPaths;
                // A pop-up offering one file keeps the first of several paths, which is the same
                // one AnswerFiles put in mPath.
                if (!call.mMultiple && call.mPaths.size() > 1)
                    call.mPaths.resize(1);
            }
            call.mChecked = answer.mChecked;
            if (answer.mFilter >= 0)
                call.mFilter = answer.mFilter;
        } else {
            call.mAnswered = false;
            call.mAnswer = 0;
            // Copied under the lock and called after its release: the mutex is not recursive, so a
            // handler calling GetCall while it was held would lock it twice.
            unanswered = script.mUnanswered;
        }
        // Recorded after both branches, so the stored copy shows the outcome as well as the
        // question.
        script.mCalls.push_back(call);
    }
    // Outside the lock: the handler may look at the record.
    if (unanswered)
        unanswered(call);
    return call.mAnswered;
}

void KDialogScript::Record(KDialogCall&& call)
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> hold(script.mLock);
    // Moves the call in and bypasses both the queue and the unanswered handler.
    script.mCalls.push_back(std::move(call));
}
