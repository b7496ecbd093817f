// Writes the seed corpus: profiles in every tag form and a few broken ones,
// made by the same helper the tests use.
#include <filesystem>
#include <string>

#include "cal_file.h"
#include "icc_builder.h"

using namespace rampolo::testing;

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::filesystem::path profiles = argv[1], elements = argv[2], calibrations = argv[3];
    std::filesystem::create_directories(calibrations);
    std::filesystem::create_directories(profiles);
    std::filesystem::create_directories(elements);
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
        const std::string text =
            rampolo::calibrationText(tableOf(element.size() == 18 + 1536 ? element : linearVcgt()), name);
        writeFile(calibrations / (name + ".cal"), Bytes(text.begin(), text.end()));
    }
    for (const auto& [name, element] : forms) {
        writeFile(profiles / (name + ".icc"), profileWithVcgt(element));
        Bytes withSize{0};
        withSize.insert(withSize.end(), element.begin(), element.end());
        writeFile(elements / (name + ".bin"), withSize);
    }
    writeFile(profiles / "no_vcgt.icc", makeProfile({{0x64657363, descTag("x")}}));
    return 0;
}
