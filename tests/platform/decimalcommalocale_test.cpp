// The decimal-comma locale that number tests switch to. Test programs run side by side and
// the temporary folder is everyone's: what others leave there must not decide whether the
// locale can be had.

#include "support/decimalcommalocale.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(DecimalCommaLocale, IsMadeApartFromWhatOthersLeaveInTheTemporaryFolder)
{
    if (std::system("command -v localedef >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no localedef to compile a locale with";
    // A fresh process, whose locale was never switched.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool active = false;
            {
                zeltest::ScratchFolder temp;
                // A folder another program left half made, under the name a shared one would have.
                std::filesystem::create_directories(temp / "zeltest-locales/de_DE.UTF-8");
                zeltest::WriteBytes(temp / "zeltest-locales/de_DE.UTF-8/LC_CTYPE", "half");
                setenv("TMPDIR", temp.Path().c_str(), 1);
                zeltest::DecimalCommaLocale locale;
                active = locale.Active();
            }
            std::exit(active ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
