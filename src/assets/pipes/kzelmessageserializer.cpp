#include "assets/pipes/kzelmessageserializer.h"

#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "object/kzellogmsg.h"

#include <cstring>
#include <new>

namespace zelsdk_2012_0 {

namespace {

const char kClassNameField[] = "ClassName";
const char kPropertyField[] = "Property";

} // namespace

void KZelMessageSerializer::Serialize(KZelMessage* message, void*& block, uint32_t& length)
{
    if (!message)
        return;
    KZel engine;
    if (!engine.ProjectCreate(nullptr, 0, nullptr, true, false, nullptr))
        return;
    engine.FieldWriteBegin(kClassNameField);
    engine.FieldWriteS(message->GetClassName());
    engine.FieldWriteEnd();
    // The entries go as they are stored, the class text among them, so that the other side
    // holds the very same message.
    for (auto entry = message->mValues.Begin(); entry != message->mValues.End(); ++entry) {
        engine.FieldWriteBegin(kPropertyField);
        engine.FieldWriteS(entry->GetKey());
        engine.FieldWriteS(entry->GetValue());
        engine.FieldWriteEnd();
    }
    void* written = nullptr;
    uint32_t size = 0;
    if (!engine.ProjectClose(&written, &size)) {
        ZelSdkFree(written);
        return;
    }
    block = written;
    length = size;
}

KZelMessage* KZelMessageSerializer::Deserialize(const void* block, int length)
{
    if (!block || length <= 0)
        return nullptr;
    // The engine reads its block in place; the caller's stays as it was.
    void* copy = ZelSdkMalloc(static_cast<size_t>(length));
    if (!copy)
        return nullptr;
    KZelPointerFreeGuard freeCopy(copy);
    std::memcpy(copy, block, static_cast<size_t>(length));

    KZel engine;
    // Blocks are written at the engine's default version, 7.x, which a reader takes only
    // with version-7 support on.
    engine.Zel7Support(true);
    if (!engine.ProjectOpen(copy, static_cast<uint32_t>(length), nullptr, false, true, nullptr))
        return nullptr;
    if (!engine.FieldReadBegin(kClassNameField)) {
        engine.ProjectClose();
        return nullptr;
    }
    const KString className(engine.FieldReadS());
    engine.FieldReadEnd();

    // Made without a class text of its own: the entries bring the sender's.
    KZelMessage* message = nullptr;
    if (className == KZelLogMsg::sClassName) {
        if (void* memory = ZelSdkMalloc(sizeof(KZelLogMsg)))
            message = new (memory) KZelLogMsg();
    } else if (void* memory = ZelSdkMalloc(sizeof(KZelMessage))) {
        message = new (memory) KZelMessage();
    }
    if (message) {
        const int count = engine.FieldGetInstanceCount(kPropertyField);
        for (int i = 0; i < count; ++i) {
            if (!engine.FieldReadBegin(kPropertyField, i))
                continue;
            const KString name(engine.FieldReadS());
            const KString value(engine.FieldReadS());
            message->mValues.Insert(name, value);
            engine.FieldReadEnd();
        }
    }
    engine.ProjectClose();
    return message;
}

} // namespace zelsdk_2012_0
