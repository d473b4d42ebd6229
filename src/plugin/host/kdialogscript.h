#ifndef ZEL_PLUGIN_HOST_KDIALOGSCRIPT_H
#define ZEL_PLUGIN_HOST_KDIALOGSCRIPT_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

#include <vector>

// The host runs without a screen: every dialog it would show (messages, file pop-ups, forms)
// takes its answer from a queue of scripted answers, in order, and every dialog and progress
// call is recorded. A dialog that finds no answer of its kind at the front of the queue
// reports itself to the unanswered handler and answers as if closed (button 0, cancelled).

enum class KDialogKind
{
    eMessage,
    eFilePopup,
    eForm,
    eProgress,
    eMenu,
    eText,
};

/// One call as recorded.
struct KDialogCall
{
    KDialogCall(KDialogKind kind, const char* title, const char* text = nullptr)
        : mKind(kind), mTitle(title), mText(text)
    {
    }

    KDialogKind mKind;
    /// A dialog's title or caption; for progress, the operation ("Begin", "Caption", "Steps",
    /// "Step", "End", "Finish").
    KString mTitle;
    /// A message's text, a file pop-up's start path, a progress call's argument.
    KString mText;
    /// A message's buttons; a file pop-up's filter labels.
    std::vector<KString> mChoices;
    /// Whether a scripted answer served it.
    bool mAnswered = false;
    /// The button or menu item chosen (from 1), or for a file pop-up, a form or a text pop-up
    /// 1 accepted and 0 not.
    int mAnswer = 0;
    /// A file pop-up's chosen path (the first chosen of several); a text pop-up's text.
    KString mPath;
    /// A file pop-up's chosen paths in the order chosen; whether it offered several.
    std::vector<KString> mPaths;
    bool mMultiple = false;
    /// A message's check box, when it has one: its label (empty for none) and whether it was ticked.
    KString mCheckBox;
    bool mChecked = false;
    /// A file pop-up's filter: the one shown first, and the one chosen.
    int mFilter = 0;
};

/// One scripted answer.
struct KDialogAnswer
{
    explicit KDialogAnswer(KDialogKind kind) : mKind(kind) {}

    KDialogKind mKind;
    int mButton = 0;
    bool mAccept = false;
    KString mPath;
    /// Every path chosen, mPath first.
    std::vector<KString> mPaths;
    bool mChecked = false;
    /// The filter a file pop-up's user chooses; -1 keeps the one shown.
    int mFilter = -1;
};

/// The queue of scripted answers and the record of calls, for the whole host.
class KDialogScript
{
public:
    typedef void (*UnansweredHandler)(const KDialogCall& call);

    /// The next message answers with the button (from 1) and, when it has a check box, leaves
    /// it ticked or not.
    static void AnswerMessage(int button, bool checked = false);
    /// The next file pop-up is accepted with the path, and the filter of that index chosen
    /// (-1 keeps the one shown).
    static void AnswerFile(const char* path, int filter = -1);
    /// The next file pop-up is accepted with these paths in the order chosen; a pop-up that
    /// offers one file takes the first.
    static void AnswerFiles(const std::vector<KString>& paths);
    /// The next file pop-up is cancelled.
    static void CancelFile();
    /// The next form is accepted or cancelled.
    static void AnswerForm(bool accept);
    /// The next pop-up menu chooses its item of that number (from 1; 0 closes it).
    static void AnswerMenu(int item);
    /// The next one-line text pop-up is accepted with the text, or closed for null.
    static void AnswerText(const char* text);
    static int GetPendingCount();

    static int GetCallCount();
    /// Null outside 0 to count - 1.
    static const KDialogCall* GetCall(int index);
    /// Forgets the answers and the calls.
    static void Clear();

    /// Called with every dialog that found no answer; null for none.
    static void SetUnansweredHandler(UnansweredHandler handler);

    /// For the host's dialogs: records the call and fills it from the answer at the front of
    /// the queue when that answer is of the call's kind; whether it was.
    static bool Answer(KDialogCall& call);
    /// For the host's progress: records the call, which it takes over (a save records a
    /// progress step for every object it writes).
    static void Record(KDialogCall&& call);
};

#endif
