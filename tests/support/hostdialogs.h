#ifndef ZEL_TESTS_SUPPORT_HOSTDIALOGS_H
#define ZEL_TESTS_SUPPORT_HOSTDIALOGS_H

// The host's dialogs in tests: every dialog the code under test shows must find a scripted
// answer (KDialogScript::AnswerMessage and the others); one that finds none fails the test
// with its title.

#include "plugin/host/kdialogscript.h"

#include <gtest/gtest.h>

namespace zeltest {

inline void FailUnansweredDialog(const KDialogCall& call)
{
    ADD_FAILURE() << "no scripted answer for the dialog \"" << call.mTitle.Buffer() << "\"";
}

/// Installs the failing handler for the scope, with an empty script; at the end, answers left
/// over fail the test too.
class ScriptedDialogs
{
public:
    ScriptedDialogs()
    {
        KDialogScript::Clear();
        KDialogScript::SetUnansweredHandler(FailUnansweredDialog);
    }
    ~ScriptedDialogs()
    {
        EXPECT_EQ(KDialogScript::GetPendingCount(), 0) << "scripted answers left unused";
        KDialogScript::SetUnansweredHandler(nullptr);
        KDialogScript::Clear();
    }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
};

} // namespace zeltest

#endif
