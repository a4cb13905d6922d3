#pragma once

#include "plugin/PluginProcessor.h"

#include <string>

// The oversampling quality as a benchmark argument, as velmorant-render's --quality
// sets it: 0 standard, 1 high (real time), 2 highest (offline). The processor renders
// offline for 2; call before prepareToPlay.
namespace BenchQuality
{
    inline void apply (FuzzBoxProcessor& processor, int quality)
    {
        using namespace OversamplingQuality;
        processor.setRealTimeQuality (quality == 0 ? RealTime::standard : RealTime::high);
        processor.setOfflineQuality (quality == 2 ? Offline::highest : Offline::asRealTime);

        if (quality == 2)
            processor.setNonRealtime (true);
    }

    inline std::string name (int quality)
    {
        return quality == 0 ? "standard" : (quality == 1 ? "high" : "highest");
    }
}
