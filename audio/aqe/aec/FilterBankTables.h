// Prototype windows of the echo canceller's low-delay filter bank, designed at
// 48 kHz (see tools/design_filterbank.py).
#pragma once

// Analysis window, oldest tap first; main lobe at the newest end.
extern const float ANALYSIS_FILTER_ASYMD1536_TAPS_48[4608];
// Synthesis window stored as 7 columns of 480: tap i is element
// (i % 480) * 7 + i / 480.
extern const float SYNTH48_FILTER_ASYMD1536_TAPS[3360];
