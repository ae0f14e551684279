// Runs a fuzz target without libFuzzer, for compilers that lack it: first
// every file of the seed corpora given, then a fixed number of inputs made
// by a seeded generator from those seeds, so each run checks the same inputs.
// Usage: fuzz_TARGET [--runs N] CORPUS_DIR...

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char *argv[])
{
    long runs = 10000;
    std::vector<std::vector<std::uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atol(argv[++i]);
            continue;
        }
        for (const auto &entry : std::filesystem::directory_iterator(argv[i])) {
            std::ifstream file(entry.path(), std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    for (const auto &seed : seeds)
        LLVMFuzzerTestOneInput(seed.data(), seed.size());

    std::mt19937_64 random(20261222);
    std::vector<std::uint8_t> input;
    for (long run = 0; run < runs; ++run) {
        input = seeds.empty() ? std::vector<std::uint8_t>() : seeds[random() % seeds.size()];
        // A few mutations: flipped, inserted and removed bytes.
        const int mutations = 1 + static_cast<int>(random() % 8);
        for (int m = 0; m < mutations; ++m) {
            const auto byte = static_cast<std::uint8_t>(random());
            const std::size_t at = input.empty() ? 0 : random() % input.size();
            switch (random() % 3) {
            case 0:
                if (!input.empty())
                    input[at] ^= byte;
                break;
            case 1:
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), byte);
                break;
            case 2:
                if (!input.empty())
                    input.erase(input.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            }
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu seeds and %ld generated inputs passed\n", seeds.size(), runs);
    return 0;
}
