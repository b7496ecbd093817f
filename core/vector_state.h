#pragma once

namespace rampolo {

// Clears the upper halves of the AVX registers before SSE arithmetic.
//
// Libraries built for AVX (Qt among them) may return with those halves in
// use; on the processors this was measured on, every SSE instruction then
// pays a transition penalty. In the desktop program this made evaluating a
// table (762 logarithms) cost about ten times what it costs in a plain
// process; the figure is reproduced by bench/ui_fill_bench with
// RAMPOLO_KEEP_VECTOR_STATE=1 (see the README's measured figures). A no-op
// where the processor or compiler has no AVX.
void leaveWideVectorState();

} // namespace rampolo
