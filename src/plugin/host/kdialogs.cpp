/*
 * Turns message, file pop-up, form and progress calls into KDialogCall objects and hands them to
 * KDialogScript instead of drawing anything. Dialogs go through Answer, which fills the call with
 * the scripted result that the caller then reads back; progress goes through Record, which returns
 * nothing. The pop-ups carry state from one Show to the next, such as the folder or the filter
 * index, and take over a result only when the dialog was accepted.
 */
#include "plugin/host/kdialogscript.h"
#include "plugin/host/kfilepopup.h"
#include "plugin/host/kform.h"
#include "plugin/host/kmessagehandler.h"
#include "plugin/host/kprogress.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

int ShowMessage(const char* title, const char* text, const char* button1, const char* button2, const char* button3)
{
    KDialogCall call(KDialogKind::eMessage, title, text);
    for (const char* button : {button1, button2, button3}) {
        // Null buttons are left out, so the recorded choices close up: "Yes", null, "Cancel" is
        // recorded as two entries with "Cancel" second. The answer is the scripted number as given
        // and is not checked against this list.
        if (button)
            call.mChoices.emplace_back(button);
    }
    KDialogScript::Answer(call);
    // Stays 0 when no scripted answer fitted, which callers see as a closed dialog.
    return call.mAnswer;
}

void RecordProgress(const char* operation, const char* argument)
{
    KDialogScript::Record(KDialogCall(KDialogKind::eProgress, operation, argument));
}

} // namespace

int KMessageHandler::DisplayMessage(const char* title, const char* text, const char* button1, const char* button2,
                                    const char* button3, int, int)
{
    return ShowMessage(title, text, button1, button2, button3);
}

int KMessageHandler::DisplayWarning(const char* title, const char* text, const char* button1, const char* button2,
                                    const char* button3, int, int)
{
    return ShowMessage(title, text, button1, button2, button3);
}

KMessageHandler* GetMainMessageHandler()
{
    static KMessageHandler handler;
    return &handler;
}

int KtDisplayMessage(const char* title, const char* text, const char* button1, const char* button2, const char* button3,
                     int, int)
{
    return ShowMessage(title, text, button1, button2, button3);
}

int KtDisplayMessageWithCheckBox(const char* title, const char* text, const char* button1, const char* button2,
                                 const char* button3, const char* checkBox, bool& checked)
{
    KDialogCall call(KDialogKind::eMessage, title, text);
    for (const char* button : {button1, button2, button3}) {
        if (button)
            call.mChoices.emplace_back(button);
    }
    call.mCheckBox = checkBox ? checkBox : "";
    call.mChecked = checked;
    // The caller's flag is written only when an answer served the call; otherwise it keeps the
    // value it came in with.
    if (KDialogScript::Answer(call))
        checked = call.mChecked;
    return call.mAnswer;
}

void KProgress::Begin(const char* name)
{
    mRunning = true;
    mStepCount = mStepsDone = 0;
    RecordProgress("Begin", name);
}

void KProgress::SetCaption(const char* caption)
{
    mCaption = caption;
    RecordProgress("Caption", caption);
}

void KProgress::SetStepCount(int count)
{
    mStepCount = count;
    // The record holds text only, so a count of 12 is stored as "12".
    RecordProgress("Steps", std::to_string(count).c_str());
}

void KProgress::Step(const char* caption)
{
    ++mStepsDone;
    // Counted apart from mStepsDone: Begin sets that one back to 0 and leaves this one running.
    ++mStepsSinceRequest;
    // A null caption keeps the one shown before, though the step is still recorded, without an
    // argument.
    if (caption)
        mCaption = caption;
    RecordProgress("Step", caption);
}

void KProgress::End()
{
    mRunning = false;
    RecordProgress("End", nullptr);
}

// Records the call and leaves mRunning alone; End is what clears it.
void KProgress::Finish() { RecordProgress("Finish", nullptr); }

// Assigns a newly made object over this one and, unlike the other progress calls, leaves no
// record.
void KProgress::Reset() { *this = KProgress(); }

KProgress* KGetGlobalProgress(bool)
{
    static KProgress progress;
    return &progress;
}

int KtFilePopup::AddFilter(const char* label, const char* pattern, int id)
{
    mFilters.push_back(Filter{label, pattern, id});
    // The position of the new filter, 0 for the first. It is separate from the id, and it is the
    // position that mFilterIndex refers to.
    return GetFilterCount() - 1;
}

const char* KtFilePopup::GetFilterLabel(int index) const
{
    // The pointer leads into the stored filter, so it should not be held across a change to the
    // filter list.
    return index >= 0 && index < GetFilterCount() ? mFilters[static_cast<size_t>(index)].mLabel.Buffer() : nullptr;
}

const char* KtFilePopup::GetFilterPattern(int index) const
{
    return index >= 0 && index < GetFilterCount() ? mFilters[static_cast<size_t>(index)].mPattern.Buffer() : nullptr;
}

int KtFilePopup::GetFilterId(int index) const
{
    return index >= 0 && index < GetFilterCount() ? mFilters[static_cast<size_t>(index)].mId : -1;
}

void KtFilePopup::SetUserData(const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Null data gives an empty range whatever the size, so passing null clears what was stored.
    mUserData.assign(bytes, bytes + (data ? size : 0));
}

size_t KtFilePopup::GetUserData(void* data, size_t size) const
{
    // Copies no more than both sides hold: with 8 bytes stored and room for 4, it copies 4 and
    // returns 4. With nothing to copy, data is not touched and may be null.
    const size_t count = std::min(size, mUserData.size());
    if (count)
        std::memcpy(data, mUserData.data(), count);
    return count;
}

bool KtFilePopup::Show()
{
    // Folder "/a" and name "b.x" start at "/a/b.x"; without a folder the name stands alone, with
    // no leading slash.
    const KString start = mFolder.IsEmpty() ? mFileName : mFolder + "/" + mFileName;
    KDialogCall call(KDialogKind::eFilePopup, mCaption, start);
    for (const Filter& filter : mFilters)
        call.mChoices.push_back(filter.mLabel);
    call.mFilter = mFilterIndex;
    call.mMultiple = mMultiple;
    // The earlier choice is dropped before asking, so a cancelled pop-up does not leave old files
    // behind.
    mChosen.Empty();
    mChosenFiles.clear();
    // Two cases end here: no scripted answer at all, and an answer that cancels, which gives 0.
    if (!KDialogScript::Answer(call) || call.mAnswer == 0)
        return false;
    mChosen = call.mPath;
    mChosenFiles = call.mPaths;
    // An answer that brings a path but no list still yields one file, so index 0 is valid after
    // every accepted pop-up.
    if (mChosenFiles.empty())
        mChosenFiles.push_back(mChosen);
    // A filter index outside the list is dropped; with two filters, an answer of 5 keeps the
    // previous one.
    if (call.mFilter >= 0 && call.mFilter < GetFilterCount())
        mFilterIndex = call.mFilter;
    return true;
}

const char* KtFilePopup::GetFullFileName(int index) const
{
    return index >= 0 && index < GetFileCount() ? mChosenFiles[static_cast<size_t>(index)].Buffer() : nullptr;
}

KString KtFilePopup::GetPath() const
{
    // Splits at the last slash, as GetFileName does: "/a/b.x" gives "/a" here and "b.x" there.
    // Without a slash the path is empty and the name is the whole text.
    const char* slash = std::strrchr(mChosen.Buffer(), '/');
    return slash ? KString(mChosen.Buffer(), static_cast<size_t>(slash - mChosen.Buffer())) : KString();
}

KString KtFilePopup::GetFileName() const
{
    const char* slash = std::strrchr(mChosen.Buffer(), '/');
    return slash ? KString(slash + 1) : mChosen;
}

KtFilePopup* KtFilePopupCreate() { return new KtFilePopup; }

bool KtDirectoryPopup::Show()
{
    // Uses the file pop-up kind, so folder pop-ups consume the same queued answers as file
    // pop-ups, in one order. mFolder is both the start and the result, and a cancel leaves it
    // unchanged.
    KDialogCall call(KDialogKind::eFilePopup, mCaption, mFolder);
    if (!KDialogScript::Answer(call) || call.mAnswer == 0)
        return false;
    mFolder = call.mPath;
    return true;
}

KtDirectoryPopup* KtDirectoryPopupCreate() { return new KtDirectoryPopup; }

KtFormKZelOptionsBase* CreateFormOptions(int context, const char* title, bool, bool)
{
    return new KtFormKZelOptionsBase(context, title);
}

bool KtForm::ShowModal()
{
    KDialogCall call(KDialogKind::eForm, mCaption);
    return KDialogScript::Answer(call) && call.mAnswer == 1;
}

bool GetOpenOptions(KZelOptions* options, bool, bool, bool, bool, bool)
{
    KtFormKZelOptionsBase form(1, "Open Options");
    if (options)
        form.OptionsSet(*options);
    // The options are read back only after acceptance, so a cancelled form leaves the caller's
    // object alone. With null options the form is still shown and its outcome returned.
    if (!form.ShowModal())
        return false;
    if (options)
        form.OptionsGet(*options);
    return true;
}
