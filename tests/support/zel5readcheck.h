#ifndef ZEL_TESTS_SUPPORT_ZEL5READCHECK_H
#define ZEL_TESTS_SUPPORT_ZEL5READCHECK_H

// Reads arbitrary bytes as a version-5 scene file with the version-5 reader, the way the
// importer drives it: open (from a stream), options, read into a scene, close. Whatever the
// bytes, an open and a read either succeed or say why, the bytes read stay as they were,
// embedded files go nowhere but the extraction folder, the options switched off for nested
// documents come back, and what the read made can be destroyed. The reader's fuzz target and
// the formats suite (replaying the inputs that once failed) check the same promises.

#include "zelreadcheck.h"

#include "formats/native/kzelreaderzel.h"

#include <string>

namespace zeltest {

class Zel5ReadCheck : public ZelReadCheck
{
public:
    explicit Zel5ReadCheck(zelsdk_2012_0::KZelSdkManager& manager) : ZelReadCheck(manager) {}

    /// Empty when every promise held, else the first one broken.
    std::string Run(const std::string& bytes)
    {
        return RunWith<zelsdk_2012_0::KZelReaderZel>(bytes, OpensByName(bytes));
    }

protected:
    void BeforeOpen() override { mModelOption = mSettings->GetBoolProp(kModelOption, true); }

    std::string AfterClose(const std::string& copy, const std::string& bytes) override
    {
        if (copy != bytes)
            return "the bytes read stay as they were";
        if (mSettings->GetBoolProp(kModelOption, !mModelOption) != mModelOption)
            return "the options of nested documents come back";
        return "";
    }

private:
    static constexpr const char* kModelOption = "Import|AdvOptGrp|FileFormat|Zel|Model";
    bool mModelOption = true;
};

/// Scenes written before takes had blocks of their own keep each take in a file beside them.
/// This check reads a fixed scene of version 1.0 whose take "T" is in "T.tak", and the input
/// is that take file: the scene's promises hold whatever the take file holds.
class Zel5TakeFileCheck : public Zel5ReadCheck
{
public:
    using Zel5ReadCheck::Zel5ReadCheck;

    /// Empty when every promise held, else the first one broken.
    std::string Run(const std::string& takeFile)
    {
        WriteBytes(InputFolder() + "/T.tak", takeFile);
        return RunWith<zelsdk_2012_0::KZelReaderZel>(kScene, true);
    }

private:
    static constexpr const char* kScene = R"(; ZEL 1.0.0 project file
; ----------------------------------------------------

ZELHeaderExtension:  {
    ZELHeaderVersion: 1003
    ZELVersion: 1000
    Creator: "ZEL SDK/ZEL Plugins version 2012.0"
}
Model: "Model::Cube" {
    Version: 232
}
Model: "Model::Hips" {
    Version: 232
}
Takes:  {
    Current: "T"
    Take: "T" {
        FileName: "T.tak"
    }
}
)";
};

} // namespace zeltest

#endif
