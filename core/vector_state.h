#pragma once

namespace rampolo {

// Clears the upper halves of the AVX registers before SSE arithmetic.
//
// Libraries built for AVX (Qt among them) may return with those halves in
// use; every SSE instruction then pays a transition penalty. In the desktop
// program a load (762 logarithms) took 108 us instead of 8.9 us without
// this: `RAMPOLO_KEEP_VECTOR_STATE=1 build/ui_fill_bench` against a plain
// run (BM_Load). A no-op where the processor or compiler has no AVX.
void leaveWideVectorState();

} // namespace rampolo
