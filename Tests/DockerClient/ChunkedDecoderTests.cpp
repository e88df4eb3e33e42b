#include "DockerClient/ChunkedDecoder.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

TEST(ChunkedDecoder, DecodesOneChunkAndFinishes) {
    ChunkedDecoder decoder;
    EXPECT_EQ(decoder.feed("5\r\nhello\r\n0\r\n\r\n"), "hello");
    EXPECT_TRUE(decoder.finished);
    EXPECT_EQ(decoder.feed("5\r\nagain\r\n"), "");
}

TEST(ChunkedDecoder, SplitInsideTheData) {
    ChunkedDecoder decoder;
    EXPECT_EQ(decoder.feed("5\r\nhel"), "hel");
    EXPECT_EQ(decoder.feed("lo\r\n0\r\n\r\n"), "lo");
    EXPECT_TRUE(decoder.finished);
}

TEST(ChunkedDecoder, SizeLineSplitInsideItsDigits) {
    ChunkedDecoder decoder;
    EXPECT_EQ(decoder.feed("1"), "");
    EXPECT_EQ(decoder.feed("a\r\nabcdefghijklmnopqrstuvwxyz"), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_FALSE(decoder.finished);
}

// Every way of cutting a body in two, and byte by byte, decodes to the same text.
TEST(ChunkedDecoder, EveryCutGivesTheSameOutput) {
    const std::string body = "3\r\nabc\r\n1A;ext=1\r\nABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n 2 \r\n\n\n\r\n0\r\n\r\ntrailer";
    const std::string expected = "abcABCDEFGHIJKLMNOPQRSTUVWXYZ\n\n";
    for (size_t cut = 0; cut <= body.size(); ++cut) {
        ChunkedDecoder decoder;
        std::string output = decoder.feed(body.substr(0, cut));
        output += decoder.feed(body.substr(cut));
        EXPECT_EQ(output, expected) << "cut at " << cut;
        EXPECT_TRUE(decoder.finished) << "cut at " << cut;
    }
    ChunkedDecoder decoder;
    std::string output;
    for (char c : body) output += decoder.feed(std::string(1, c));
    EXPECT_EQ(output, expected);
    EXPECT_TRUE(decoder.finished);
}

TEST(ChunkedDecoder, SizeLines) {
    struct Case {
        const char* input;
        const char* output;
        bool finished;
    };
    for (const Case& c : std::vector<Case>{
             {"5;name=value\r\nhello", "hello", false},
             {";5\r\nhello", "hello", false},        // the first non-empty piece is the size
             {"\t5 \r\nhello", "hello", false},     // spaces and tabs around the size
             {"+5\r\nhello", "hello", false},
             {"zz\r\nhello", "", true},              // unreadable: the body ends without an error
             {"-5\r\nhello", "", true},
             {"\r\nhello", "", true},                // empty size line
             {"0\r\n", "", true},
             {"5 5\r\nhello", "", true},
             {"8000000000000000\r\nx", "", true},    // beyond a 64-bit size
             {"5\r\nhello", "hello", false},
         }) {
        ChunkedDecoder decoder;
        EXPECT_EQ(decoder.feed(c.input), c.output) << c.input;
        EXPECT_EQ(decoder.finished, c.finished) << c.input;
    }
}

TEST(ChunkedDecoder, TheTwoBytesAfterTheDataAreSkippedWhateverTheyAre) {
    ChunkedDecoder decoder;
    EXPECT_EQ(decoder.feed("2\r\nabXY3\r\ncde"), "abcde");
}

TEST(ChunkedDecoder, WaitsForACompleteSizeLine) {
    ChunkedDecoder decoder;
    // Lines ended by a bare line feed are not size lines yet.
    EXPECT_EQ(decoder.feed("{\"Action\":\"start\"}\n"), "");
    EXPECT_FALSE(decoder.finished);
    EXPECT_EQ(decoder.feed("\r\n"), "");
    EXPECT_TRUE(decoder.finished);
}

// A size line that never ends is not held without limit: past the longest size line, the body ends.
TEST(ChunkedDecoder, EndsAtASizeLineLongerThanAnyRealOne) {
    const size_t longest = ChunkedDecoder::maximumSizeLineLength;
    ChunkedDecoder atTheLimit;
    EXPECT_EQ(atTheLimit.feed("5;" + std::string(longest - 2, 'x') + "\r\nhello"), "hello");
    EXPECT_FALSE(atTheLimit.finished);

    ChunkedDecoder unended;
    for (int i = 0; i < 64 && !unended.finished; ++i) EXPECT_EQ(unended.feed(std::string(256, 'a')), "");
    EXPECT_TRUE(unended.finished);
    EXPECT_TRUE(unended.buffer.empty());

    ChunkedDecoder tooLong;
    EXPECT_EQ(tooLong.feed("5;" + std::string(longest, 'x') + "\r\nhello"), "");
    EXPECT_TRUE(tooLong.finished);
}

} // namespace
} // namespace ruvo
