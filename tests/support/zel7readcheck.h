#ifndef ZEL_TESTS_SUPPORT_ZEL7READCHECK_H
#define ZEL_TESTS_SUPPORT_ZEL7READCHECK_H

// Reads arbitrary bytes as a version-7 scene file with the version-7 reader, the way the
// importer drives it: open (from a stream), scan, read into a scene, close. Whatever the
// bytes, an open and a read either succeed or say why, embedded files go nowhere but the
// extraction folder, and what the read made can be destroyed. The reader's fuzz target and the
// formats suite (replaying the inputs that once failed) check the same promises.

#include "zelreadcheck.h"

#include "formats/native/kzelreaderzel7.h"

#include <string>

namespace zeltest {

class Zel7ReadCheck : public ZelReadCheck
{
public:
    explicit Zel7ReadCheck(zelsdk_2012_0::KZelSdkManager& manager) : ZelReadCheck(manager) {}

    /// Empty when every promise held, else the first one broken.
    std::string Run(const std::string& bytes) { return RunWith<zelsdk_2012_0::KZelReaderZel7>(bytes, OpensByName(bytes)); }
};

} // namespace zeltest

#endif
