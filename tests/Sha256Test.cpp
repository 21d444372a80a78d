#include "launcher/Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/Sha256Sum.h"

namespace {

// The digest of message, added in pieces of the sizes given, in turn, until it runs out.
std::string Sha256Of(const std::string& message, const std::vector<size_t>& pieces = {})
{
    Sha256 hash;
    Sha256Begin(&hash);
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    size_t added = 0;
    for (size_t i = 0; added < message.size(); ++i) {
        const size_t piece = pieces.empty() ? message.size() : pieces[i % pieces.size()];
        const size_t size = std::min(piece, message.size() - added);
        Sha256Add(&hash, bytes + added, size);
        added += size;
    }
    unsigned char digest[Sha256Size];
    Sha256End(&hash, digest);
    return Hex(digest);
}

struct Example {
    const char* Name;
    std::string Message;
    const char* Digest;
};

// FIPS 180-4's examples (one block, two blocks, a million "a"), and the empty message.
TEST(Sha256, GivesTheDigestsOfTheStandardsExamples)
{
    const Example examples[] = {
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"896 bits",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
         "mnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"a million a", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(example.Name);
        EXPECT_EQ(example.Digest, Sha256Of(example.Message));
    }
}

// The pieces a message comes in change nothing: bytes wait for the rest of their block.
TEST(Sha256, GivesTheSameDigestWhateverThePieces)
{
    const std::string million(1000000, 'a');
    const std::vector<std::vector<size_t>> piecings = {
        {1}, {63}, {64}, {65}, {55, 1, 8}, {16384}, {0, 7, 0, 200},
    };
    for (const auto& pieces : piecings) {
        SCOPED_TRACE(::testing::PrintToString(pieces));
        EXPECT_EQ("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0", Sha256Of(million, pieces));
    }
}

// Random messages of every length up to three blocks, where the padding's 55-, 56- and
// 64-byte boundaries lie, and random lengths around them further on, each against
// sha256sum, whole and in random pieces. The seed is shown with a failure.
TEST(Sha256, AgreesWithSha256SumAroundTheBlockBoundaries)
{
    const unsigned int seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<size_t> lengths;
    for (size_t length = 0; length <= 3 * Sha256BlockSize + 1; ++length) {
        lengths.push_back(length);
    }
    for (int i = 0; i < 24; ++i) {
        const size_t blocks = std::uniform_int_distribution<size_t>(3, 300)(random);
        const size_t boundaries[] = {55, 56, 64};
        const size_t boundary = boundaries[std::uniform_int_distribution<size_t>(0, 2)(random)];
        const size_t length = blocks * Sha256BlockSize + boundary;
        lengths.insert(lengths.end(), {length - 2, length - 1, length, length + 1});
    }
    for (const size_t length : lengths) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::string message(length, '\0');
        std::generate(message.begin(), message.end(), [&random] {
            return static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        });
        const std::vector<size_t> pieces = {std::uniform_int_distribution<size_t>(1, 130)(random),
                                            std::uniform_int_distribution<size_t>(1, 130)(random)};
        const std::string expected =
            Sha256SumOf(reinterpret_cast<const unsigned char*>(message.data()), message.size());
        ASSERT_EQ(64U, expected.size()) << "sha256sum could not be run";
        EXPECT_EQ(expected, Sha256Of(message));
        EXPECT_EQ(expected, Sha256Of(message, pieces));
    }
}

} // namespace
