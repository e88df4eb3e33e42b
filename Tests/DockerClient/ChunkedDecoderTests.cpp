#include "DockerClient/ChunkedDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
             {";5\r\nhello", "hello", false},   // the first non-empty piece is the size
             {"\t5 \r\nhello", "hello", false}, // spaces and tabs around the size
             {"+5\r\nhello", "hello", false},
             {"zz\r\nhello", "", true}, // unreadable: the body ends without an error
             {"-5\r\nhello", "", true},
             {"\r\nhello", "", true}, // empty size line
             {"0\r\n", "", true},
             {"5 5\r\nhello", "", true},
             {"8000000000000000\r\nx", "", true}, // beyond a 64-bit size
             {"5\r\nhello", "hello", false},
         }) {
        ChunkedDecoder decoder;
        EXPECT_EQ(decoder.feed(c.input), c.output) << c.input;
        EXPECT_EQ(decoder.finished, c.finished) << c.input;
    }
}

// A large chunk arriving in reads is appended to the output as it comes; the decoder itself keeps
// only what it cannot decode yet (a size line cut in two, a terminator).
TEST(ChunkedDecoder, KeepsOnlyTheUndecodedPieceAside) {
    ChunkedDecoder decoder;
    std::string output = "before:";
    const std::string data(1u << 20, 'd');
    const std::string body = "100000\r\n" + data + "\r\n3\r\nend\r\n0\r\n\r\n";
    size_t largestKept = 0;
    for (size_t at = 0; at < body.size(); at += 65536) {
        decoder.feed(std::string_view(body).substr(at, 65536), output);
        largestKept = std::max(largestKept, decoder.buffer.size());
    }
    EXPECT_EQ(output, "before:" + data + "end");
    EXPECT_TRUE(decoder.finished);
    EXPECT_LE(largestKept, 16u);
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

} // namespace
} // namespace ruvo
