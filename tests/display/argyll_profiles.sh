# Sourced by the shell tests: make_test_profiles DIR makes DIR/warm.icc and
# DIR/cool.icc (with their .cal files), two calibrations Argyll's synthcal
# writes and iccvcgt puts into copies of Argyll's sRGB reference; fails with
# a line when Argyll cannot.
make_test_profiles() {
  local dir=$1 srgb=/usr/share/color/argyll/ref/sRGB.icm made
  for made in "warm 1.2,1.0,0.8" "cool 0.9,1.0,1.15"; do
    set -- $made
    synthcal -t d -p "$2" "$dir/$1" >/dev/null && iccvcgt -i "$srgb" "$dir/$1.cal" "$dir/$1.icc" >/dev/null ||
      { echo "could not make the test profiles with Argyll"; return 1; }
  done
}
