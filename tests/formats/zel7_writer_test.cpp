#include "zel7_writer_fixture.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace zeltest;

TEST_F(Zel7WriterTest, Smoke)
{
    AddNode("Cube");
    AddNode("Sphere");
    const std::string text = Write(mScene);
    std::cout << text << std::endl;
    EXPECT_TRUE(mWritten) << mErrorId;
}

} // namespace
