#ifndef ZEL_TESTS_SUPPORT_MESSAGEFRAMES_H
#define ZEL_TESTS_SUPPORT_MESSAGEFRAMES_H

// What the retransmitter's frame reader promises for any bytes a peer sends, checked by the
// message-frame fuzz target and by the suite that replays its regressions: the bytes go
// through a connected pair of pipes (the sending end closed after them) and are read frame by
// frame, timeout 0, until the reader answers null. Each rebuilt message is read in every
// value type and must come back unchanged from another trip through the serializer; the
// reader never takes a byte of a frame it does not rebuild without dropping the connection,
// so nothing after such a frame is ever read out of step.

#include "assets/pipes/kzelmessageserializer.h"
#include "assets/pipes/kzelnamedpipe.h"
#include "assets/pipes/kzelnamedpipeinternal.h"
#include "assets/pipes/kzelpipeforwarder.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "object/kzellogmsg.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zeltest {

/// The class name and the (name, value) records of a serialized message, as one text.
inline std::string DescribeBlock(zelsdk_2012_0::KZelMessage& message, std::vector<std::string>* names = nullptr)
{
    using namespace zelsdk_2012_0;
    void* block = nullptr;
    uint32_t length = 0;
    KZelMessageSerializer::Serialize(&message, block, length);
    std::string copy(static_cast<const char*>(block), length);
    ZelSdkFree(block);
    KZel engine;
    engine.Zel7Support(true);
    if (copy.empty() || !engine.ProjectOpen(&copy[0], length, nullptr, false, true, nullptr))
        return "no block";
    std::string description = engine.FieldReadS("ClassName", "none");
    const int count = engine.FieldGetInstanceCount("Property");
    for (int i = 0; i < count; ++i) {
        if (!engine.FieldReadBegin("Property", i))
            return description + " unreadable record";
        const std::string name = engine.FieldReadS();
        description += "|" + name + "=" + engine.FieldReadS();
        if (names)
            names->push_back(name);
        engine.FieldReadEnd();
    }
    engine.ProjectClose();
    return description;
}

/// The little-endian length at the offset, which has 4 bytes after it.
inline int32_t FrameLength(const std::string& bytes, size_t offset)
{
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return static_cast<int32_t>(length);
}

/// The empty text when every promise held over the bytes, else the first that did not.
/// messages, when given, receives the number of messages rebuilt.
inline std::string MessageFramePromiseBroken(const std::string& input, int* messages = nullptr)
{
    using namespace zelsdk_2012_0;
    // What a socket takes without a reader: the sender must not wait for one.
    const std::string bytes = input.substr(0, 65536);
    KZelNamedPipe sender, receiver;
    if (!ConnectNamedPipePair(sender, receiver))
        return "no pipe pair";
    if (!bytes.empty() && sender.Write(bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size()))
        return "the bytes were not all sent";
    sender.Close();

    size_t offset = 0; // where the next frame starts, as the bytes say
    int count = 0;
    for (;; ++count) {
        KZelMessage* message = KZelPipeRetransmitter::ReadOneMessage(receiver, 0);
        if (!message)
            break;
        if (bytes.size() - offset < 4)
            return "a message from fewer than 4 bytes";
        const int32_t length = FrameLength(bytes, offset);
        if (length <= 0 || length > 1048576 || bytes.size() - offset - 4 < static_cast<size_t>(length))
            return "a message from a frame that is not whole";
        offset += 4 + static_cast<size_t>(length);

        std::vector<std::string> names;
        const std::string described = DescribeBlock(*message, &names);
        for (const std::string& name : names) {
            KString text;
            int number = 0;
            double real = 0.0;
            bool flag = false;
            void* raw = nullptr;
            int size = 0;
            const KString key(name.c_str());
            message->Get(key, text);
            message->Get(key, number);
            message->Get(key, real);
            message->Get(key, flag);
            if (message->Get(key, raw, size))
                ZelSdkFree(raw);
        }
        if (KZelLogMsg* log = dynamic_cast<KZelLogMsg*>(message)) {
            char line[64];
            log->Format(line, sizeof line, nullptr);
            log->GetMessagePrefix();
        }
        void* block = nullptr;
        uint32_t blockLength = 0;
        KZelMessageSerializer::Serialize(message, block, blockLength);
        message->Destroy();
        KZelMessage* again = KZelMessageSerializer::Deserialize(block, static_cast<int>(blockLength));
        ZelSdkFree(block);
        if (!again)
            return "a rebuilt message does not rebuild again";
        const std::string describedAgain = DescribeBlock(*again);
        again->Destroy();
        if (describedAgain != described)
            return "a rebuilt message changed on another trip: " + described + " / " + describedAgain;
    }
    if (messages)
        *messages = count;

    // The reader stopped at a frame it did not rebuild, or at the end of the bytes.
    std::string rest(bytes.size(), '\0');
    const int left = rest.empty() ? 0 : receiver.Read(&rest[0], static_cast<int>(rest.size()));
    rest.resize(static_cast<size_t>(left > 0 ? left : 0));
    if (offset == bytes.size())
        return rest.empty() ? std::string() : "bytes read that were never sent";
    if (receiver.IsValid())
        return "a frame that was not rebuilt left the connection open";
    return rest.empty() ? std::string() : "bytes read after the connection was dropped";
}

} // namespace zeltest

#endif
