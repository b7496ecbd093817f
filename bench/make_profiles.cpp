// Writes COUNT profiles into FOLDER for the stress run: a repeating mix of
// valid, odd and hostile files. Prints one line per file: its kind and name.
// Usage: make_profiles FOLDER COUNT
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "icc_builder.h"

using namespace rampolo::testing;

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::filesystem::path folder = argv[1];
    const long count = std::atol(argv[2]);
    std::vector<std::uint32_t> eightBit, mono, many;
    // The index wraps at 256, so each of the three channels gets the ramp 0 to 255, laid end to
    // end: entry 256 is 0 again.
    for (int k = 0; k < 3 * 256; ++k)
        eightBit.push_back(static_cast<std::uint32_t>(k % 256));
    // Peaks at 255 * 200 = 51000, which still fits in 16 bits.
    for (int k = 0; k < 256; ++k)
        mono.push_back(static_cast<std::uint32_t>(k * 200));
    // Each ramp ends at 1023 * 64 = 65472, just inside 16 bits.
    for (int k = 0; k < 3 * 1024; ++k)
        many.push_back(static_cast<std::uint32_t>((k % 1024) * 64));
    // Cut after the profile is built, whereas brokenTag is cut before it is wrapped: one damages
    // the file, the other the tag inside it.
    Bytes truncated = profileWithVcgt(linearVcgt());
    truncated.resize(300);
    Bytes brokenTag = linearVcgt();
    brokenTag.resize(40);
    Bytes junk(2000);
    // A fixed formula, not a random source, so each run writes the same junk, starting 0, 138, 25.
    for (std::size_t k = 0; k < junk.size(); ++k)
        junk[k] = static_cast<std::uint8_t>(k * 7919 % 251);

    struct Kind {
        const char* kind; // "valid-<template>" or "hostile"
        Bytes bytes;
    };
    const std::vector<Kind> kinds = {
        {"valid-standard", profileWithVcgt(linearVcgt())},
        {"valid-eightbit", profileWithVcgt(vcgtTable(3, 256, 1, eightBit))},
        {"valid-mono", profileWithVcgt(vcgtTable(1, 256, 2, mono))},
        {"valid-many", profileWithVcgt(vcgtTable(3, 1024, 2, many))},
        {"valid-formula", profileWithVcgt(vcgtFormula({2.2, 0.05, 0.95, 1.0, 0, 1, 0.8, 0.1, 1}))},
        {"hostile", {}},
        {"hostile", junk},
        {"hostile", truncated},
        {"hostile", makeProfile({{0x64657363, descTag("no vcgt")}})},
        {"hostile", profileWithVcgt(brokenTag)},
    };
    std::filesystem::create_directories(folder);
    for (long i = 0; i < count; ++i) {
        // The ten kinds repeat in order, so p13.icc gets the fourth, valid-many, whatever COUNT
        // is.
        const Kind& k = kinds[static_cast<std::size_t>(i) % kinds.size()];
        std::string name(1, 'p');
        name.append(std::to_string(i)).append(".icc");
        writeFile(folder / name, k.bytes);
        std::printf("%s %s\n", k.kind, name.c_str());
    }
    return 0;
}
