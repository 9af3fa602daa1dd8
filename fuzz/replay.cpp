// Runs a fuzz target without libFuzzer, as a test: every file of its corpus, then random and
// mutated inputs for a few seconds. A broken invariant or a crash ends the run; the input on hand
// is then saved as "crash-input" in the current folder.
//
//   replay_<target> <corpus folder> [seconds = 2] [seed = 1]
//
// The same seed gives the same inputs in the same order, so a failure is run again by its seed.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
using Bytes = std::vector<uint8_t>;

constexpr size_t kMaxSize = 4096;
const Bytes* current = nullptr;

void saveAndDie(int signal)
{
    if (current) {
        const int fd = ::open("crash-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ssize_t ignored = ::write(fd, current->data(), current->size());
            (void)ignored;
            ::close(fd);
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void run(const Bytes& input)
{
    current = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    current = nullptr;
}

// Bytes the readers treat specially: line ends, the end mark, the hash's separators, zero.
const uint8_t kSpecial[] = {'\r', '\n', 0x1a, '$', ',', '=', 0, 0xff, 0x98, ' '};

Bytes mutate(Bytes input, const std::vector<Bytes>& corpus, std::mt19937_64& rng)
{
    const auto below = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
    const int steps = 1 + int(below(8));
    for (int i = 0; i < steps; ++i) {
        const size_t at = below(input.size() + 1);
        switch (below(6)) {
        case 0: // flip a bit
            if (!input.empty())
                input[below(input.size())] ^= uint8_t(1u << below(8));
            break;
        case 1: // any byte
            input.insert(input.begin() + long(at), uint8_t(rng()));
            break;
        case 2: // a special byte
            input.insert(input.begin() + long(at), kSpecial[below(sizeof kSpecial)]);
            break;
        case 3: // cut a piece out
            input.erase(input.begin() + long(at),
                        input.begin() + long(std::min(input.size(), at + below(16) + 1)));
            break;
        case 4: { // repeat a piece
            const size_t length = std::min(input.size() - at, below(32) + 1);
            const Bytes piece(input.begin() + long(at), input.begin() + long(at + length));
            input.insert(input.begin() + long(at), piece.begin(), piece.end());
            break;
        }
        default: { // splice in a piece of another seed
            const Bytes& other = corpus[below(corpus.size())];
            const size_t from = below(other.size());
            const size_t length = std::min(other.size() - from, below(64) + 1);
            input.insert(input.begin() + long(at), other.begin() + long(from),
                         other.begin() + long(from + length));
            break;
        }
        }
    }
    if (input.size() > kMaxSize)
        input.resize(kMaxSize);
    return input;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder> [seconds] [seed]\n", argv[0]);
        return 2;
    }
    for (const int s : {SIGSEGV, SIGABRT, SIGILL, SIGFPE, SIGBUS})
        std::signal(s, saveAndDie);

    std::vector<Bytes> corpus;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1], error)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "no seed files in %s\n", argv[1]);
        return 1;
    }
    for (const Bytes& seed : corpus)
        run(seed);

    const double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
    const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    std::printf("%zu seed files; mutating for %.1f s with seed %llu\n", corpus.size(), seconds,
                static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    std::mt19937_64 rng(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        Bytes input;
        if (rng() % 8 == 0) {
            input.resize(rng() % 256);
            for (uint8_t& b : input)
                b = uint8_t(rng());
        } else {
            input = mutate(corpus[rng() % corpus.size()], corpus, rng);
        }
        run(input);
        ++runs;
    }
    std::printf("%ld inputs, no failure\n", runs);
    return 0;
}
