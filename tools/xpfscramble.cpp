// Usage: xpfscramble INPUT OUTPUT
// Writes INPUT to OUTPUT with every byte XOR-ed with the program's scramble key.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/ScrambleKey.h"

// Reads the whole input into memory, transforms it and only then opens the output. XOR undoes
// itself, so a second run with the same key restores the original bytes.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "xpfscramble: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& b : bytes)
        b = static_cast<char>(static_cast<unsigned char>(b) ^ reelcast::kScrambleKey);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered data, so the check below also catches errors that appear only at
    // the final write, such as a full disk.
    out.close();
    if (!out) {
        std::fprintf(stderr, "xpfscramble: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
