// Feeds the launcher's SHA-256 the messages libFuzzer comes up with, in the pieces it
// comes up with, and checks each digest against sha256sum's (tests/Sha256Sum.h). An
// input is two piece sizes, a byte each (0 taken as 256), then the message, added whole
// and in pieces of those two sizes in turn. Each piece is copied into an allocation of
// exactly its size, so that the sanitizers catch a read past its end.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/Sha256.h"
#include "tests/Sha256Sum.h"

namespace {

std::string Sha256Of(const std::vector<unsigned char>& message, size_t first, size_t second)
{
    Sha256 hash;
    Sha256Begin(&hash);
    size_t added = 0;
    for (size_t i = 0; added < message.size(); ++i) {
        const size_t piece = i % 2 == 0 ? first : second;
        const size_t size = piece < message.size() - added ? piece : message.size() - added;
        auto* const bytes = static_cast<unsigned char*>(std::malloc(size));
        std::copy(message.begin() + static_cast<std::ptrdiff_t>(added),
                  message.begin() + static_cast<std::ptrdiff_t>(added + size), bytes);
        Sha256Add(&hash, bytes, size);
        std::free(bytes);
        added += size;
    }
    unsigned char digest[Sha256Size];
    Sha256End(&hash, digest);
    return Hex(digest);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const size_t first = data[0] == 0 ? 256 : data[0];
    const size_t second = data[1] == 0 ? 256 : data[1];
    const std::vector<unsigned char> message(data + 2, data + size);
    const std::string expected = Sha256SumOf(message.data(), message.size());
    if (expected.empty()) {
        std::abort();
    }
    const std::string whole = Sha256Of(message, message.size(), message.size());
    const std::string pieces = Sha256Of(message, first, second);
    if (whole != expected || pieces != expected) {
        static_cast<void>(std::fprintf(stderr, "sha256sum %s, whole %s, in pieces of %zu and %zu %s\n",
                                       expected.c_str(), whole.c_str(), first, second, pieces.c_str()));
        std::abort();
    }
    return 0;
}
