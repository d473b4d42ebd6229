#include "plugin/host/kanimationstack.h"

int KAnimationStack::ClassId = kClassIdAnimationStack;
const KClassDefinition KAnimationStack::ClassDefinition(KAnimationStack::ClassId, "KAnimationStack",
                                                        &KObject::ClassDefinition, nullptr, sizeof(KAnimationStack));
