// Writes a small display profile whose calibration is linear (value i * 257).
#include "icc_builder.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    rampolo::testing::writeFile(argv[1], rampolo::testing::profileWithVcgt(rampolo::testing::linearVcgt()));
    return 0;
}
