#ifndef ZEL_TESTS_SUPPORT_ZEL6READCHECK_H
#define ZEL_TESTS_SUPPORT_ZEL6READCHECK_H

// Reads arbitrary bytes as a version-6 scene file with the version-6 reader, the way the
// importer drives it: open (from a stream), header options, read into a scene and into a plain
// document, close. Whatever the bytes, an open and a read either succeed or say why, nothing is
// written beside the input, and what the reads made can be destroyed. The reader's fuzz target
// and the formats suite (replaying the inputs that once failed) check the same promises.

#include "zelreadcheck.h"

#include "formats/native/kzelreaderzel6.h"
#include "scene/kzeldocument.h"

#include <string>

namespace zeltest {

class Zel6ReadCheck : public ZelReadCheck
{
public:
    explicit Zel6ReadCheck(zelsdk_2012_0::KZelSdkManager& manager) : ZelReadCheck(manager) {}

    /// Empty when every promise held, else the first one broken.
    std::string Run(const std::string& bytes) { return RunWith<zelsdk_2012_0::KZelReaderZel6>(bytes); }

protected:
    std::string AfterRead(zelsdk_2012_0::KZelReader& reader) override
    {
        using namespace zelsdk_2012_0;
        // The same file into a document that is not a scene.
        KZelDocument* document = KZelDocument::Create(&mManager, "Plain");
        if (!document)
            return "";
        const bool plain = reader.Read(document);
        std::string broken;
        if (!plain && reader.GetLastErrorID() < 0)
            broken = "a read into a document that fails says why";
        document->Destroy();
        return broken;
    }
};

} // namespace zeltest

#endif
