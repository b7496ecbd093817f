// The referee of Rampolo's night light on a real video card: whether a ramp
// read back from the card (Argyll's dispwin -s) is, entry for entry, the
// profile's calibration (Argyll's iccvcgt -x) warmed by colord's black-body
// factors at a temperature, each entry the nearest the card's 16 bits hold.
// Nothing of Rampolo's is used: the factors are libcolord's, the files
// Argyll's.
//
// Usage: night_light_referee KELVIN CALIBRATION.cal RAMP.cal
// Prints the worst entry; exits 0 when every entry is the composed value, 1
// when one is not (each such entry printed, the first ten), 2 when a file
// cannot be read or the two differ in size.
#include <colord.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kMaxRows = 65536, kChannels = 3 };

// The card's and the calibration's entries as 16-bit values. Argyll prints
// them as fractions of 1 to six significant digits, 0.03 of a 16-bit step
// at most, so rounding gives back the value itself.
struct curves {
    int rows;
    double values[kChannels][kMaxRows];
};

static int read_cal(const char* path, struct curves* curves)
{
    FILE* file = fopen(path, "r");
    if (!file) {
        fprintf(stderr, "%s: cannot be opened\n", path);
        return 0;
    }
    char line[512];
    int in_data = 0;
    curves->rows = 0;
    while (fgets(line, sizeof line, file)) {
        if (!in_data) {
            in_data = strncmp(line, "BEGIN_DATA", 10) == 0 && strncmp(line, "BEGIN_DATA_FORMAT", 17) != 0;
            continue;
        }
        if (strncmp(line, "END_DATA", 8) == 0)
            break;
        double index, r, g, b;
        if (sscanf(line, "%lf %lf %lf %lf", &index, &r, &g, &b) != 4 || curves->rows == kMaxRows) {
            fprintf(stderr, "%s: row %d is not four numbers: %s", path, curves->rows + 1, line);
            fclose(file);
            return 0;
        }
        const double rgb[kChannels] = {r, g, b};
        for (int c = 0; c < kChannels; ++c)
            curves->values[c][curves->rows] = round(rgb[c] * 65535.0);
        ++curves->rows;
    }
    fclose(file);
    if (curves->rows < 2) {
        fprintf(stderr, "%s: no calibration rows\n", path);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: night_light_referee KELVIN CALIBRATION.cal RAMP.cal\n");
        return 2;
    }
    const double kelvin = atof(argv[1]);
    CdColorRGB factors;
    if (!cd_color_get_blackbody_rgb_full(kelvin, &factors, CD_COLOR_BLACKBODY_FLAG_USE_PLANCKIAN)) {
        fprintf(stderr, "colord has no black body at %s K\n", argv[1]);
        return 2;
    }
    static struct curves calibration, ramp;
    if (!read_cal(argv[2], &calibration) || !read_cal(argv[3], &ramp))
        return 2;
    if (calibration.rows != ramp.rows) {
        fprintf(stderr, "the calibration has %d rows, the ramp %d\n", calibration.rows, ramp.rows);
        return 2;
    }
    const double factor[kChannels] = {factors.R, factors.G, factors.B};
    const char* names = "RGB";
    // The card holds whole 16-bit steps: the nearest to the exact product
    // is half a step from it at most.
    const double tolerance = 0.5 + 1e-9;
    double worst = 0.0;
    int worst_row = 0, worst_channel = 0, wrong = 0;
    for (int c = 0; c < kChannels; ++c)
        for (int i = 0; i < ramp.rows; ++i) {
            const double expected = calibration.values[c][i] * factor[c];
            const double difference = fabs(ramp.values[c][i] - expected);
            if (difference > worst) {
                worst = difference;
                worst_row = i;
                worst_channel = c;
            }
            if (difference > tolerance && ++wrong <= 10)
                printf("%c[%d] is %.0f, expected %.2f (calibration %.0f x %.4f)\n", names[c], i, ramp.values[c][i],
                       expected, calibration.values[c][i], factor[c]);
        }
    printf("%d entries x %d channels against the calibration at %s K (factors %.4f %.4f %.4f): worst %c[%d], %.3f of a "
           "16-bit step off; %d beyond half a step\n",
           ramp.rows, kChannels, argv[1], factors.R, factors.G, factors.B, names[worst_channel], worst_row, worst, wrong);
    return wrong == 0 ? 0 : 1;
}
