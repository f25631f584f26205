// Level and pitch figures of rendered audio, as the tool prints them.
#pragma once

#include <vector>

namespace tl::host {

struct AudioFigures {
    double peak = 0;          // largest absolute sample over all channels
    double rms = 0;           // over all channels and frames
    double strongest_hz = 0;  // of the channel mix, 0 when silent
    bool finite = true;       // no NaN or infinity anywhere
};

AudioFigures Analyse(const std::vector<std::vector<float>>& channels, double sample_rate);

// Frequency of the strongest spectral peak of one signal (Hann window,
// parabolic interpolation between bins); 0 for silence.
double StrongestFrequency(const std::vector<float>& signal, double sample_rate);

}  // namespace tl::host
