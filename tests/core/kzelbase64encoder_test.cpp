/*
 * Checks the Base64 encoder and decoder against known texts, against each other on random bytes,
 * and at their limits. Both return the number of characters or bytes produced, 0 when there is
 * nothing to convert and -1 when they refuse. The refusal tests fill the output with '#' first, to
 * show that a refused call has not started writing.
 */
#include "core/kzelbase64encoder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

TEST(KZelBase64Test, EncodesWithPadding)
{
    const struct
    {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"abcd", "YWJjZA=="},
        {std::string("\0\xff\xfe", 3), "AP/+"}, {"any carnal pleasure.", "YW55IGNhcm5hbCBwbGVhc3VyZS4="},
    };
    KZelBase64Encoder encoder;
    KZelBase64Decoder decoder;
    for (const auto& c : cases) {
        KString text("stale");
        EXPECT_EQ(encoder.Encode(c.bytes.data(), static_cast<int>(c.bytes.size()), text), static_cast<int>(std::strlen(c.text)));
        EXPECT_EQ(text, c.text);
        // The decoder asks for length * 3 / 4 bytes of room even when padding makes the result
        // shorter: "YQ==" needs 3 for its single byte.
        std::vector<char> bytes(c.bytes.size() + 3, '#');
        EXPECT_EQ(decoder.Decode(c.text, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(std::string(bytes.data(), c.bytes.size()), c.bytes);
    }
}

TEST(KZelBase64Test, RandomBytesRoundTrip)
{
    // The fixed seed repeats the same bytes on each run, and the sizes below cover all three
    // padding lengths.
    std::mt19937 random(3);
    KZelBase64Encoder encoder;
    KZelBase64Decoder decoder;
    for (int size = 1; size < 200; ++size) {
        std::string bytes(static_cast<size_t>(size), '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        KString text;
        ASSERT_GT(encoder.Encode(bytes.data(), size, text), 0);
        std::vector<char> back(text.GetLen());
        ASSERT_EQ(decoder.Decode(text.Buffer(), static_cast<int>(text.GetLen()), back.data(), static_cast<int>(back.size())), size);
        EXPECT_EQ(std::string(back.data(), static_cast<size_t>(size)), bytes);
    }
}

TEST(KZelBase64Test, EncoderRefusesSmallOutputsAndBadSizes)
{
    KZelBase64Encoder encoder;
    char out[16];
    std::fill(out, out + 16, '#');
    EXPECT_EQ(encoder.Encode("a", 1, out, 3), -1);
    EXPECT_EQ(encoder.Encode("abcd", 4, out, 7), -1) << "(4 * 4 + 8) / 3 is 8";
    EXPECT_EQ(out[0], '#') << "nothing written";
    // Room for exactly the 8 characters is enough, so this form needs no space for a terminator.
    EXPECT_EQ(encoder.Encode("abcd", 4, out, 8), 8);
    EXPECT_EQ(encoder.Encode(nullptr, 3, out, 16), -1);
    // A size of zero or less is settled before the pointer matters: null gives 0 here but -1 with
    // size 3.
    EXPECT_EQ(encoder.Encode(nullptr, 0, out, 16), 0);
    EXPECT_EQ(encoder.Encode("a", 0, out, 16), 0);
    EXPECT_EQ(encoder.Encode("a", -5, out, 16), 0);
    // The room a huge size needs is computed without overflow, and refused.
    EXPECT_EQ(encoder.Encode("a", INT_MAX, out, 16), -1);
    KString text("stale");
    EXPECT_EQ(encoder.Encode(nullptr, 0, text), 0);
    EXPECT_EQ(text, "");
    // No caller's buffer limits this form, but the text would have 2863311532 characters, more
    // than the int result can hold.
    EXPECT_EQ(encoder.Encode("a", INT_MAX, text), -1);
}

TEST(KZelBase64Test, DecoderRefusesMalformedText)
{
    KZelBase64Decoder decoder;
    // The first two have lengths that are not a multiple of four. The rest have the right length
    // and fail on a foreign character or on misplaced or excess padding. The output has ample
    // room, so space is never the cause.
    const char* malformed[] = {"YWJjZA", "YW Jj", "YWJ\n", "YWJj\r\n==", "YQ=a", "Y===", "YWJj====", "YW*j", "====", "=YWJ"};
    for (const char* text : malformed) {
        char out[16];
        std::fill(out, out + 16, '#');
        EXPECT_EQ(decoder.Decode(text, out, sizeof out), -1) << text;
        EXPECT_EQ(out[0], '#') << text << ": nothing written";
    }
    char out[8];
    EXPECT_EQ(decoder.Decode("YWJjYWJj", out, 5), -1) << "outSize below length * 3 / 4";
    EXPECT_EQ(decoder.Decode("", out, 8), 0);
    EXPECT_EQ(decoder.Decode("YWJj", -4, out, 8), 0);
    EXPECT_EQ(decoder.Decode(static_cast<const char*>(nullptr), out, 8), -1);
    // Three bytes of room are required although two are written.
    EXPECT_EQ(decoder.Decode("YWI=", out, 3), 2);
    EXPECT_EQ(std::string(out, 2), "ab");
}
