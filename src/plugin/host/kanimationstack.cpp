/*
 * Defines the class record of the animation stack and ties a take to its stack by a plug handle,
 * resolved on each read and cleared by passing null.
 */
#include "plugin/host/kanimationstack.h"

#include "plugin/host/kscene.h"

int KAnimationStack::ClassId = kClassIdAnimationStack;
const KClassDefinition KAnimationStack::ClassDefinition(KAnimationStack::ClassId, "KAnimationStack",
                                                        &KObject::ClassDefinition, nullptr, sizeof(KAnimationStack));

KAnimationStack* KTake::GetAnimationStack() const { return static_cast<KAnimationStack*>(mAnimationStack.HKPlug()); }

void KTake::SetAnimationStack(KAnimationStack* stack, bool)
{
    mAnimationStack = stack ? stack->GetPlugHdl() : HdlKPlug();
}
