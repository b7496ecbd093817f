// Writes the seed corpus: profiles in every tag form and a few broken ones,
// and MHC2 elements alone and in profiles, made by the same helper the tests
// use.
#include <filesystem>
#include <string>

#include "cal_file.h"
#include "icc_builder.h"

using namespace rampolo::testing;

// Takes four folders, in the order profiles, elements, .cal files, MHC2, and creates those that
// are missing. Any other count of arguments ends with status 2 before anything is written.
int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    const std::filesystem::path profiles = argv[1], elements = argv[2], calibrations = argv[3], mhc2 = argv[4];
    std::filesystem::create_directories(calibrations);
    std::filesystem::create_directories(mhc2);
    std::filesystem::create_directories(profiles);
    std::filesystem::create_directories(elements);
    // 48 values, enough for 3 channels of 16 entries, running from 0 to 47000, so that they fit
    // the two bytes an entry gets.
    std::vector<std::uint32_t> small;
    for (int k = 0; k < 3 * 16; ++k)
        small.push_back(static_cast<std::uint32_t>(k * 1000));
    std::vector<std::uint32_t> bytes8(3 * 256, 0x80);
    std::vector<std::uint32_t> mono(256, 0x4000);
    const std::vector<std::pair<std::string, Bytes>> forms = {
        {"standard", linearVcgt()},
        {"entries16", vcgtTable(3, 16, 2, small)},
        {"eight_bit", vcgtTable(3, 256, 1, bytes8)},
        {"one_channel", vcgtTable(1, 256, 2, mono)},
        {"formula", vcgtFormula({2.2, 0, 1, 1.8, 0.1, 0.9, 1, 0, 1})},
    };
    // .cal files of two tables, as rampolo writes them.
    for (const auto& [name, element] : {forms[0], forms[4]}) {
        // An element of 1554 bytes, 18 of header and 3 * 256 * 2 of values, goes through tableOf;
        // one of another size gives way to linearVcgt().
        const std::string text =
            rampolo::calibrationText(tableOf(element.size() == 18 + 1536 ? element : linearVcgt()), name);
        writeFile(calibrations / (name + ".cal"), Bytes(text.begin(), text.end()));
    }
    for (const auto& [name, element] : forms) {
        writeFile(profiles / (name + ".icc"), profileWithVcgt(element));
        // The element fuzzer takes the first byte as a claim of extra size; 0 claims exactly the
        // bytes that follow.
        Bytes withSize{0};
        withSize.insert(withSize.end(), element.begin(), element.end());
        writeFile(elements / (name + ".bin"), withSize);
    }
    writeFile(profiles / "no_vcgt.icc", makeProfile({{0x64657363, descTag("x")}}));

    // MHC2: no matrix and 256 entries, a matrix and 2 entries, no entries,
    // and LUTs in reverse order after the matrix.
    const std::array<double, 12> matrix = {0.75, 0.25, 0, 0, 0, 1, 0, 0, 0.125, 0, 0.875, 0};
    // The LUTs rise evenly from 0 to 1, 0.9 and 0.8 in channel order, so swapped channels differ.
    // At least two entries are needed, since entries - 1 is the divisor.
    auto luts = [](std::size_t entries) {
        std::array<std::vector<double>, 3> made;
        for (std::size_t c = 0; c < made.size(); ++c)
            for (std::size_t j = 0; j < entries; ++j)
                made[c].push_back(static_cast<double>(j) / static_cast<double>(entries - 1) * (1.0 - 0.1 * c));
        return made;
    };
    const auto reversed = luts(16);
    // The matrix lies at 36, the first LUT at 228, the second at 156 and the third at 84, each LUT
    // taking 72 bytes (8 and 16 * 4). The parts must be appended in the order of these offsets.
    Bytes reverse = mhc2Header(16, 0.5, 400, {36, 36 + 48 + 2 * 72, 36 + 48 + 72, 36 + 48});
    for (const Bytes& part : {mhc2Matrix(matrix), mhc2Lut(reversed[2]), mhc2Lut(reversed[1]), mhc2Lut(reversed[0])})
        reverse.insert(reverse.end(), part.begin(), part.end());
    const std::vector<std::pair<std::string, Bytes>> mhc2Forms = {
        {"no_matrix_256", mhc2Element(0.1, 600, nullptr, luts(256))},
        {"matrix_2", mhc2Element(0.5, 80, &matrix, luts(2))},
        {"no_entries", mhc2Header(0, 0.5, 80, {0, 0, 0, 0})},
        {"reversed_16", reverse},
    };
    // The MHC2 fuzzer reads its input both as a bare element and as a whole profile, so each form
    // is written both ways.
    for (const auto& [name, element] : mhc2Forms) {
        writeFile(mhc2 / (name + ".bin"), element);
        writeFile(mhc2 / (name + ".icc"), makeProfile({{0x64657363, descTag(name)}, {0x4D484332, element}}));
    }
    return 0;
}
