#ifndef ZEL_TESTS_SUPPORT_ZEL6READCHECK_H
#define ZEL_TESTS_SUPPORT_ZEL6READCHECK_H

// Reads arbitrary bytes as a version-6 scene file with the version-6 reader, the way the
// importer drives it: open (from a stream), header options, read into a scene and into a plain
// document, close. Whatever the bytes, an open and a read either succeed or say why, nothing is
// written beside the input or in the working folder (the read runs in an empty one of its own),
// and what the reads made can be destroyed. The reader's fuzz target and the formats suite
// (replaying the inputs that once failed) check the same promises.

#include "zelreadcheck.h"

#include "formats/native/kzelreaderzel6.h"
#include "scene/kzeldocument.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace zeltest {

class Zel6ReadCheck : public ZelReadCheck
{
public:
    explicit Zel6ReadCheck(zelsdk_2012_0::KZelSdkManager& manager) : ZelReadCheck(manager) {}

    /// Empty when every promise held, else the first one broken.
    std::string Run(const std::string& bytes)
    {
        // A name that escaped the extraction folder would land in the working folder.
        std::error_code ignored;
        const std::filesystem::path previous = std::filesystem::current_path(ignored);
        std::filesystem::current_path(mWorking.Path(), ignored);
        std::string broken = RunWith<zelsdk_2012_0::KZelReaderZel6>(bytes, OpensByName(bytes));
        std::filesystem::current_path(previous, ignored);
        for (const auto& entry : std::filesystem::directory_iterator(mWorking.Path(), ignored)) {
            if (broken.empty())
                broken = "nothing is written outside the extraction folder: " + entry.path().string();
            std::filesystem::remove_all(entry.path(), ignored);
        }
        return broken;
    }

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

private:
    ScratchFolder mWorking;
};

} // namespace zeltest

#endif
