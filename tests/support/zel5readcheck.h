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
    std::string Run(const std::string& bytes) { return RunWith<zelsdk_2012_0::KZelReaderZel>(bytes); }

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

} // namespace zeltest

#endif
